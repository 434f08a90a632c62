#pragma once
// A node of a published resource tree: an id, a type, a title, its actions
// and its children, in the order they were added.

#include <kavo_actions/action_spec.hpp>

#include <string>
#include <vector>

namespace kavo_actions {

struct Resource {
  std::string id;
  std::string type;
  std::string title;
  std::vector<Resource> children;
  std::vector<ActionSpec> actions;

  // Each returns the node with the action or child appended.
  static Resource with_action(Resource node, ActionSpec spec);
  static Resource with_child(Resource node, Resource child);

  // The first action of this node's own list with the id, or none.
  const ActionSpec* find_action(std::string_view action_id) const;

  friend bool operator==(const Resource&, const Resource&) = default;
};

} // namespace kavo_actions
