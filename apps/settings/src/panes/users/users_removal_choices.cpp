// The way out of a removal that "Remove…" opened: Escape, or a click that
// lands anywhere but on its choices, closes them, as their Cancel does.

#include "panes/users/users_keys.hpp"
#include "panes/users/users_pane.hpp"

#include <algorithm>
#include <functional>

namespace settings::panes {

namespace keys = users_keys;

std::vector<std::string> UsersPane::removal_choice_ids() const {
  std::vector<std::string> ids;
  if (pending_user_removal) {
    ids.push_back(keys::confirm_remove_keep(*pending_user_removal));
    ids.push_back(keys::confirm_remove(*pending_user_removal));
    ids.push_back(keys::cancel_remove(*pending_user_removal));
  }
  if (pending_identity_removal) {
    ids.push_back(keys::identity_confirm_remove(*pending_identity_removal));
  }
  return ids;
}

bool UsersPane::on_removal_choice(kavo_ui::Point point) const {
  const std::vector<std::string> ids = removal_choice_ids();
  std::function<bool(const kavo_ui::Widget&)> holds = [&](const kavo_ui::Widget& widget) {
    if (auto id = widget.id(); id && std::ranges::find(ids, *id) != ids.end() && widget.get_rect().contains(point)) {
      return true;
    }
    return std::ranges::any_of(widget.children(),
                               [&](const kavo_ui::Widget* child) { return child != nullptr && holds(*child); });
  };
  return page() != nullptr && holds(*page());
}

void UsersPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  PaneFrame::handle_event(event, context);
  if (!pending_user_removal && !pending_identity_removal) {
    return;
  }
  bool closes = false;
  if (const auto* key = std::get_if<kavo_ui::Event::KeyPress>(&event.value)) {
    closes = key->key == kavo_ui::KeyCode::Escape && !context.is_handled();
  } else if (const auto* button = std::get_if<kavo_ui::Event::PointerButtonChange>(&event.value)) {
    // On the release, so a click on another control still reaches it before
    // the page is built again.
    const double scale = context.scale_factor();
    const kavo_ui::Point at{button->position.x / scale, button->position.y / scale};
    closes = button->button == kavo_ui::PointerButton::Primary && !button->pressed && !on_removal_choice(at);
  }
  if (!closes) {
    return;
  }
  set_pending_removal(std::nullopt);
  set_pending_identity_removal(std::nullopt);
  if (std::holds_alternative<kavo_ui::Event::KeyPress>(event.value)) {
    context.set_handled();
  }
}

} // namespace settings::panes
