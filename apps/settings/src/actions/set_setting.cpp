/*
 * Decodes JSON payloads into settings actions and carries them out on a state document. The
 * handler registered for a namespace decodes the payload and wraps the result in an action object,
 * whose execute runs execute_set_setting. That checks key and value, skips a write that would
 * change nothing, and otherwise puts a scalar at the document's root. Decoding, checking and
 * writing each return their failure as an ActionError.
 */
#include "actions/set_setting.hpp"

#include "actions/setting_keys.hpp"
#include "actions/settings_action_encoding.hpp"
#include "operations/operation_json.hpp"

#include <utility>

namespace settings {
namespace {

// Whatever is not Text must be Bool, since std::get throws on any other alternative. A new kind of
// SettingValue needs its own branch here.
kavo_ui::ScalarValue scalar_of(const SettingValue& value) {
  if (const auto* text = std::get_if<setting_value::Text>(&value)) {
    return kavo_ui::ScalarValue(text->value);
  }
  return kavo_ui::ScalarValue(std::get<setting_value::Bool>(value).value);
}

// An equal scalar of the same type is already at the key; a failed read
// counts as not.
bool already_holds(const kavo_ui::StateDocument& document, std::string_view key, const kavo_ui::ScalarValue& value) {
  // Two layers are unwrapped: the read itself may fail, and a successful read may find no entry.
  auto entry = document.get(kavo_ui::ObjId::root(), key);
  if (!entry || !*entry) {
    return false;
  }
  // An entry that is not a scalar gives null here, so it never counts as equal and the caller's
  // put replaces it.
  const kavo_ui::ScalarValue* current = (*entry)->scalar();
  return current != nullptr && *current == value;
}

} // namespace

std::expected<void, kavo_actions::ActionError> execute_set_setting(const SettingsAction& action,
                                                                   kavo_ui::StateDocument& document) {
  // The action must hold a SetSetting; std::get throws for any other alternative.
  const auto& set = std::get<settings_action::SetSetting>(action);
  // A shortcut's text is judged by its pane, which takes it at its next sync
  // and answers a chord it cannot use as a failure with the reason.
  if (!accepts_setting(set.key, set.value)) {
    return std::unexpected(kavo_actions::ActionError::refused(std::string(stale_setting_message) + set.key));
  }
  kavo_ui::ScalarValue value = scalar_of(set.value);
  // Checked only after acceptance, so a refused value is refused even if the document already
  // holds it.
  if (already_holds(document, set.key, value)) {
    return {};
  }
  if (auto put = document.put(kavo_ui::ObjId::root(), set.key, std::move(value)); !put) {
    return std::unexpected(kavo_actions::ActionError::document(put.error().display()));
  }
  return {};
}

std::string SettingsActionObject::debug_text() const {
  // The qualification is needed because the member of the same name hides the free function.
  return settings::debug_text(action);
}

std::expected<void, kavo_actions::ActionError> SettingsActionObject::execute(kavo_ui::StateDocument& document) {
  return execute_set_setting(action, document);
}

std::expected<std::unique_ptr<kavo_ui::ExecutableAction>, kavo_actions::ActionError>
decode_settings_action_payload(std::string_view action_namespace, std::string_view payload) {
  auto action = read_operation<SettingsAction>(payload);
  if (!action) {
    return std::unexpected(
        kavo_actions::ActionError::undecodable_payload(std::string(action_namespace), std::move(action.error())));
  }
  return std::make_unique<SettingsActionObject>(std::move(*action));
}

std::expected<std::unique_ptr<kavo_ui::ExecutableAction>, kavo_actions::ActionError>
SettingsActionHandler::operator()(std::string_view payload) const {
  return decode_settings_action_payload(action_namespace, payload);
}

void register_action_handler(kavo_ui::ActionRegistry& registry, std::string_view action_namespace) {
  // The handler keeps its own copy of the namespace, so the caller's view need not outlive this
  // call.
  registry.register_handler(action_namespace, SettingsActionHandler{std::string(action_namespace)});
}

void register_settings_action(kavo_ui::ActionRegistry& registry) {
  register_action_handler(registry, settings_action_namespace);
}

} // namespace settings
