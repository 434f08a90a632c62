#pragma once
// How a container passes an event on to its children, following the route
// the frame loop gave the event (see event.hpp).

#include <kavo_ui/event.hpp>
#include <widget/widget.hpp>

#include <vector>

namespace kavo_ui {

// Passes the event to each child the route reaches, topmost (last in the
// list) first. Pointer moves and window focus changes go to every such child,
// so a widget the pointer just left learns it; any other event stops at the
// first child that marks it handled.
void forward_event(const std::vector<Widget*>& children, const Event& event, EventContext& context);

} // namespace kavo_ui
