#pragma once
// The context an action runs in (and the commit context a widget reports):
// what the action is called, which application acts and which resource it
// changes.

#include <optional>
#include <string>
#include <vector>

namespace kavo_actions {

struct ContextApplication {
  std::string id;
  std::string name;

  friend bool operator==(const ContextApplication&, const ContextApplication&) = default;
};

struct ContextResource {
  std::string id;
  std::string type;
  std::string title;

  friend bool operator==(const ContextResource&, const ContextResource&) = default;
};

struct ActionContext {
  std::string label;
  std::optional<ContextApplication> application;
  std::optional<ContextResource> resource;
  // Filled by the runtime as the context is passed on (the hosts it went
  // through, outermost first); the program leaves it empty.
  std::vector<std::string> trail;

  // The given context completed by the host's: the given label, application
  // and resource stay; whatever it leaves empty is taken from the host's;
  // the trails are joined, the host's first.
  static ActionContext enriched_by(ActionContext given, const ActionContext& host);

  friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

} // namespace kavo_actions
