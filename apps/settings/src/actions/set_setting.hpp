#pragma once
// Running a set-setting action: the executor that writes the value into a
// state document, the action object the runtime executes, and the handler of
// the "settings.action" namespace that decodes payloads into such objects.

#include "operations/settings_action.hpp"

#include <kavo_actions/action_error.hpp>
#include <kavo_ui/app.hpp>
#include <kavo_ui/state_document.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view stale_setting_message =
    "settings target is stale, unknown, or has an invalid value: ";

// Writes the value as a scalar at the key of the root map: a Text object or
// any other value there is replaced, an equal scalar is left alone (no
// change). A key or value the set-setting actions may not write is refused
// with the stale-target message and the key, and nothing is written.
std::expected<void, kavo_actions::ActionError> execute_set_setting(const SettingsAction& action,
                                                                   kavo_ui::StateDocument& document);

// The action object the runtime executes.
class SettingsActionObject final : public kavo_ui::ExecutableAction {
public:
  explicit SettingsActionObject(SettingsAction action) : action(std::move(action)) {}

  const SettingsAction& settings_action() const { return action; }
  std::string debug_text() const override;
  std::expected<void, kavo_actions::ActionError> execute(kavo_ui::StateDocument& document) override;

private:
  SettingsAction action;
};

// The handler of a namespace of set-setting payloads: one whole JSON
// SettingsAction gives its action object; anything else (nothing, another
// value, trailing characters) the undecodable-payload error of the namespace.
struct SettingsActionHandler {
  std::string action_namespace;

  std::expected<std::unique_ptr<kavo_ui::ExecutableAction>, kavo_actions::ActionError>
  operator()(std::string_view payload) const;
};

std::expected<std::unique_ptr<kavo_ui::ExecutableAction>, kavo_actions::ActionError>
decode_settings_action_payload(std::string_view action_namespace, std::string_view payload);

// Puts the handler under the namespace, replacing an earlier one.
void register_action_handler(kavo_ui::ActionRegistry& registry, std::string_view action_namespace);
// The handler of "settings.action".
void register_settings_action(kavo_ui::ActionRegistry& registry);

} // namespace settings
