#pragma once
// Where the focused control stands among the controls of the tree. A page
// built anew without that control (a two-step button that gave way to its
// confirmation, "Start" that became "Stop") hands the focus to the control
// that took its place: among the controls the page did not show before that
// stand after the nearest one before it that the page still shows, and
// before a control that stood after the focused one, if any did, the one as
// far from that nearest control as the focused one was (a Cancel that took
// the place of the button before it comes first). A control that went
// without a replacement hands the focus to its neighbour: the nearest
// control after it that the page still shows, or before it when none stood
// after it.

#include <kavo_ui/runtime.hpp>
#include <widget/widget.hpp>

#include <vector>

namespace kavo_ui {

struct FocusPlace {
  ControlIdentity control;
  // The controls before the focused one in tree order, nearest first.
  std::vector<ControlIdentity> before;
  // The controls after it, nearest first.
  std::vector<ControlIdentity> after;
};

namespace tree {

// The place of `focused` (a control of the tree) among the tree's controls.
FocusPlace focus_place(Widget& root, const Widget& focused);

// The control of the tree that stands where the place's control stood: the
// first control after the nearest control of `before` that the tree holds
// once; null when the tree holds none of them.
Widget* control_at(Widget& root, const FocusPlace& place);

// The control that took the place's control's place: a control the tree
// did not hold when the place was taken, after the nearest control before
// it that the tree still holds and, when controls stood after the place's
// control, before the nearest of them that the tree still holds; else null.
Widget* replacement_of(Widget& root, const FocusPlace& place);

// What takes the focus of the place's control, which the tree no longer
// holds.
struct Successor {
  Widget* widget = nullptr;
  // It took the control's place; otherwise it is the control's neighbour.
  bool in_place = false;
};
// The control's replacement, else its neighbour: the nearest control that
// stood after it and that the tree still holds, or, when none stood after
// it, the nearest before it. None when controls stood after it and the tree
// holds none of them (another page).
Successor successor_of(Widget& root, const FocusPlace& place);

} // namespace tree
} // namespace kavo_ui
