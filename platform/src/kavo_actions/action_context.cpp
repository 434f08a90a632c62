/*
 * Fills the gaps in a given action context from its host's: label, application and resource come
 * from the host only where the given one lacks them, while the trails are joined.
 */
#include <kavo_actions/action_context.hpp>

#include <utility>

namespace kavo_actions {

ActionContext ActionContext::enriched_by(ActionContext given, const ActionContext& host) {
  if (given.label.empty()) {
    given.label = host.label;
  }
  if (!given.application) {
    given.application = host.application;
  }
  if (!given.resource) {
    given.resource = host.resource;
  }
  // The host's steps come first: host {a, b} and given {c} make {a, b, c}.
  std::vector<std::string> trail = host.trail;
  trail.insert(trail.end(), given.trail.begin(), given.trail.end());
  given.trail = std::move(trail);
  return given;
}

} // namespace kavo_actions
