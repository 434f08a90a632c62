#pragma once
// Walks of the widget tree the frame loop needs for routing input: hit
// testing, paths to a widget, focus. A path runs from the root down.

#include <kavo_ui/geometry.hpp>
#include <kavo_ui/runtime.hpp>
#include <widget/widget.hpp>

#include <vector>

namespace kavo_ui::tree {

using Path = std::vector<Widget*>;

// The root, then at each level the topmost child whose rectangle holds the
// point (and, when the parent clips its children, only inside that clip).
Path hit_path(Widget& root, Point point);
// Empty when the target is not in the tree.
Path path_to(Widget& root, const Widget* target);
// The path to the first widget, in tree order, that reports focus; empty
// when none does.
Path focused_path(Widget& root);
// The path to the first widget that wants every pointer event; empty when
// none does.
Path capture_wanting_path(Widget& root);
// Focusable and enabled widgets in tree order.
std::vector<Widget*> focus_chain(Widget& root);
// Every widget of the tree in tree order.
std::vector<const Widget*> all_widgets(const Widget& root);

ControlIdentity identity_of(const Widget& widget);
// The one widget of the tree with the identity: by its action when it had
// one (the id tells apart two bound to the same action), else, or when no
// widget has that action any more, by its id; null when none or more than
// one match.
Widget* find_control(Widget& root, const ControlIdentity& identity);

// Gives the focus to the target (none: to nobody), taking it from every
// other widget that reports it.
void focus_widget(Widget& root, Widget* target);
// Tab and Shift+Tab: the next or previous widget of the focus chain, wrapping
// around. When no widget of the chain has focus: the next or previous one
// from where `from` (a control the focus waits for), or else the focused
// widget outside the chain (a disabled one), stands in the tree; else the
// first or last.
void move_focus(Widget& root, bool backward, const Widget* from = nullptr);

std::vector<const Widget*> as_route(const Path& path);

} // namespace kavo_ui::tree
