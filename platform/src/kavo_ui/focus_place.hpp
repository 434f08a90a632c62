#pragma once
// Where the focused control stands among the controls of the tree. A page
// built anew without that control (a two-step button that gave way to its
// confirmation, "Start" that became "Stop") hands the focus to the control
// that took its place: the first control after the nearest one before it
// that the page still shows, when the page did not show that control before
// and a control that stood after the focused one, if any did, still
// follows. A control that went without a replacement leaves a gap, from
// which Tab goes on.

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

// The control that took the place's control's place: the control at the
// place, when the tree did not hold it when the place was taken and, when
// controls stood after the place's control, the nearest of them that the
// tree still holds comes after it; else null.
Widget* replacement_of(Widget& root, const FocusPlace& place);

} // namespace tree
} // namespace kavo_ui
