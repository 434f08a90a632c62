#pragma once
// A node of a published resource tree. The action model adds its actions.

#include <string>
#include <vector>

namespace kavo_actions {

struct Resource {
  std::string id;
  std::string type;
  std::string title;
  std::vector<Resource> children;

  friend bool operator==(const Resource&, const Resource&) = default;
};

} // namespace kavo_actions
