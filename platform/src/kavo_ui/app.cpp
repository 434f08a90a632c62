/*
 * Keeps action handlers by namespace and runs their actions: execute finds the handler, has it
 * decode the payload into an action, then applies that to the document, returning a failure at any
 * step as text.
 */
#include <kavo_ui/app.hpp>

#include <utility>

namespace kavo_ui {

std::optional<ActionHandler> ActionRegistry::register_handler(std::string_view action_namespace,
                                                              ActionHandler handler) {
  auto it = handlers.find(action_namespace);
  if (it == handlers.end()) {
    handlers.emplace(std::string(action_namespace), std::move(handler));
    return std::nullopt;
  }
  // Registering a namespace again replaces its handler in place and hands the previous one back to
  // the caller.
  return std::exchange(it->second, std::move(handler));
}

const ActionHandler* ActionRegistry::handler(std::string_view action_namespace) const {
  auto it = handlers.find(action_namespace);
  return it == handlers.end() ? nullptr : &it->second;
}

std::vector<std::string> ActionRegistry::namespaces() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers) {
    out.push_back(name);
  }
  return out;
}

std::expected<void, std::string>
ActionRegistry::execute(std::string_view action_namespace, std::string_view payload, StateDocument& document) const {
  const ActionHandler* decode = handler(action_namespace);
  // An entry may hold an empty handler, so finding it is not enough to call it.
  if (decode == nullptr || !*decode) {
    return std::unexpected("no action handler is registered for \"" + std::string(action_namespace) + "\"");
  }
  auto action = (*decode)(payload);
  if (!action) {
    return std::unexpected(action.error().display());
  }
  // Decoding can succeed and still yield null, which must not be dereferenced below.
  if (*action == nullptr) {
    return std::unexpected("the handler of \"" + std::string(action_namespace) + "\" gave no action");
  }
  auto done = (*action)->execute(document);
  if (!done) {
    return std::unexpected(done.error().display());
  }
  return {};
}

} // namespace kavo_ui
