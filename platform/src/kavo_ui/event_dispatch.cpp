/*
 * Offers an event to child widgets from last to first, so later children get it before earlier
 * ones.
 */
#include <kavo_ui/event_dispatch.hpp>

#include <variant>

namespace kavo_ui {

void forward_event(const std::vector<Widget*>& children, const Event& event, EventContext& context) {
  bool to_all = std::holds_alternative<Event::PointerMove>(event.value) ||
                std::holds_alternative<Event::WindowFocus>(event.value);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Widget* child = *it;
    if (child == nullptr || !context.reaches(child)) {
      continue;
    }
    // Pointer moves and window focus changes go on to the remaining children even once handled.
    if (!to_all && context.is_handled()) {
      return;
    }
    child->handle_event(event, context);
  }
}

} // namespace kavo_ui
