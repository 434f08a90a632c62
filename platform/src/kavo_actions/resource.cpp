/*
 * Builds resource nodes by adding actions and children, and looks actions up by id. The lookup
 * covers one node and not its children; unit_for uses it to bind an action without parameters.
 */
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <utility>

namespace kavo_actions {

Resource Resource::with_action(Resource node, ActionSpec spec) {
  node.actions.push_back(std::move(spec));
  return node;
}

Resource Resource::with_child(Resource node, Resource child) {
  node.children.push_back(std::move(child));
  return node;
}

// The first match wins. The pointer leads into actions, so adding an action can leave it dangling.
const ActionSpec* Resource::find_action(std::string_view action_id) const {
  for (const auto& action : actions) {
    if (action.id == action_id) {
      return &action;
    }
  }
  return nullptr;
}

std::optional<ActionBinding<void>> ActionBinding<void>::unit_for(const Resource& resource, std::string_view action_id) {
  const ActionSpec* spec = resource.find_action(action_id);
  // Even an optional parameter rules the action out.
  if (spec == nullptr || !spec->params.empty()) {
    return std::nullopt;
  }
  return ActionBinding<void>{resource.id, std::string(action_id), *spec};
}

} // namespace kavo_actions
