#pragma once
// How a preference pane changes a setting: it dispatches SetSetting through
// the action host it holds, on the state document of its frame. The host
// runs the set-setting executor and keeps what the runtime reports against;
// a refused action is logged by the host, and the pane is not told.

#include "operations/settings_action.hpp"

#include <kavo_actions/action_context.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <expected>
#include <optional>
#include <string_view>

namespace settings {

// Encodes the action under the namespace and executes it on the document
// with the settled context (the given one completed by the host's). On
// success the host keeps the heads from before its first dispatch and the
// encoded action as its last; on failure document and host are unchanged.
std::expected<void, kavo_actions::ActionError> dispatch_typed_action(kavo_ui::ActionHost& host,
                                                                     kavo_ui::StateDocument& document,
                                                                     std::string_view action_namespace,
                                                                     const SettingsAction& action,
                                                                     std::optional<kavo_actions::ActionContext> given);

// SetSetting under "settings.action", acting as the Settings application.
void dispatch_setting_action(kavo_ui::ActionHost& host, kavo_ui::StateDocument& document, const SettingsAction& action);

} // namespace settings

template <> struct kavo_ui::TypedDispatch<settings::SettingsAction> {
  static std::expected<void, kavo_actions::ActionError> run(kavo_ui::ActionHost& host,
                                                            kavo_ui::StateDocument& document,
                                                            std::string_view action_namespace,
                                                            const settings::SettingsAction& action,
                                                            std::optional<kavo_actions::ActionContext> given) {
    return settings::dispatch_typed_action(host, document, action_namespace, action, std::move(given));
  }
};
