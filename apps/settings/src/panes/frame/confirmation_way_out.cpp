// The way out of a confirmation: Escape, or a click on the page anywhere but
// on its choices, closes it as its Cancel does. The click closes it on the
// release, so a click on another control still reaches that control first.

#include "panes/frame/pane_frame.hpp"

#include <kavo_ui/event.hpp>

#include <algorithm>
#include <functional>

namespace settings::panes {
namespace {

bool is_primary_button(const kavo_ui::Event& event) {
  const auto* button = std::get_if<kavo_ui::Event::PointerButtonChange>(&event.value);
  return button != nullptr && button->button == kavo_ui::PointerButton::Primary;
}

bool holds_pointer(const kavo_ui::Widget& widget) {
  return widget.wants_pointer_capture() || std::ranges::any_of(widget.children(), [](const kavo_ui::Widget* child) {
           return child != nullptr && holds_pointer(*child);
         });
}

// Whether a control with one of the ids stands at the point.
bool on_choice(const kavo_ui::Widget& widget, const std::vector<std::string>& ids, kavo_ui::Point point) {
  if (auto id = widget.id(); id && std::ranges::find(ids, *id) != ids.end() && widget.get_rect().contains(point)) {
    return true;
  }
  return std::ranges::any_of(widget.children(), [&](const kavo_ui::Widget* child) {
    return child != nullptr && on_choice(*child, ids, point);
  });
}

} // namespace

bool PaneFrame::page_holds_pointer(const kavo_ui::Event& event) const {
  const auto* button = std::get_if<kavo_ui::Event::PointerButtonChange>(&event.value);
  return button != nullptr && button->pressed && page() != nullptr && holds_pointer(*page());
}

void PaneFrame::take_way_out(const kavo_ui::Event& event, kavo_ui::EventContext& context, bool list_held) {
  const auto* key = std::get_if<kavo_ui::Event::KeyPress>(&event.value);
  if (key == nullptr && !is_primary_button(event)) {
    return;
  }
  const std::vector<std::string> choices = confirmation_choices();
  if (choices.empty()) {
    way_out_pressed = false;
    return;
  }
  bool closes = false;
  if (key != nullptr) {
    // A control that takes Escape itself (an open list, a field) keeps it.
    closes = key->key == kavo_ui::KeyCode::Escape && !context.is_handled();
  } else {
    const auto& button = std::get<kavo_ui::Event::PointerButtonChange>(event.value);
    const double scale = context.scale_factor();
    const kavo_ui::Point at{button.position.x / scale, button.position.y / scale};
    const bool off_choices = page() != nullptr && !on_choice(*page(), choices, at);
    if (button.pressed) {
      way_out_pressed = off_choices && !list_held;
      return;
    }
    closes = std::exchange(way_out_pressed, false) && off_choices;
  }
  if (!closes) {
    return;
  }
  close_confirmation();
  request_rebuild();
  if (key != nullptr) {
    context.set_handled();
  }
}

} // namespace settings::panes
