#pragma once
// The application object the launcher hands to the program's registration
// callback, and its action registry: one handler per namespace, turning an
// encoded payload into an action that runs against a state document.

#include <kavo_actions/action_error.hpp>
#include <kavo_ui/state_document.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

// A decoded action, ready to run against a state document.
class ExecutableAction {
public:
  virtual ~ExecutableAction() = default;
  // How the action reads in logs.
  virtual std::string debug_text() const = 0;
  virtual std::expected<void, kavo_actions::ActionError> execute(StateDocument& document) = 0;
  // Kept for the runtime; every action answers false today.
  virtual bool reserved_flag() const { return false; }
};

// Decodes one payload of its namespace.
using ActionHandler = std::function<std::expected<std::unique_ptr<ExecutableAction>, kavo_actions::ActionError>(
    std::string_view payload)>;

class ActionRegistry {
public:
  // Registers the handler of a namespace and returns the one it replaced.
  std::optional<ActionHandler> register_handler(std::string_view action_namespace, ActionHandler handler);
  const ActionHandler* handler(std::string_view action_namespace) const;
  // The registered namespaces in byte order.
  std::vector<std::string> namespaces() const;
  std::size_t size() const { return handlers.size(); }

  // Decodes the payload with its namespace's handler and runs the action on
  // the document; the error is the text to show.
  std::expected<void, std::string>
  execute(std::string_view action_namespace, std::string_view payload, StateDocument& document) const;

private:
  std::map<std::string, ActionHandler, std::less<>> handlers;
};

class App {
public:
  explicit App(std::string app_id) : id(std::move(app_id)) {}

  const std::string& app_id() const { return id; }
  ActionRegistry& action_registry_mut() { return registry; }
  const ActionRegistry& action_registry() const { return registry; }

  // Two flags the registration callback may set; this runtime gives them no
  // meaning and only keeps them.
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;

private:
  std::string id;
  ActionRegistry registry;
};

} // namespace kavo_ui
