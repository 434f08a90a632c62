#pragma once
// The context an action runs in (and the commit context a widget reports).
// Its content is filled in with the action model.

namespace kavo_actions {

struct ActionContext {
  friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

} // namespace kavo_actions
