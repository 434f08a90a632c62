// The operations the root widget answers itself, without the runner: opening
// a section, the update review that the Updates pane opens, and the edits of
// the agent-provider configuration.

#include "app/settings_app.hpp"

#include "actions/section_open.hpp"
#include "agent_providers/provider_edits.hpp"
#include "operations/account_operation.hpp"
#include "operations/operation_json.hpp"
#include "operations/update_operation.hpp"
#include "json/reader.hpp"

namespace settings {
namespace {

using namespace kavo_ui;

constexpr std::string_view pane_unavailable_message = "Settings pane is no longer available";
constexpr std::string_view update_mismatch_message = "operation kind does not match update operation";
constexpr std::string_view provider_effect_message = "provider configuration requires an effect operation";
constexpr std::string_view provider_not_saved_prefix = "provider settings were not saved: ";

// The section id a "settings.open-pane" document names: one JSON string.
std::expected<std::string, std::string> read_section_id(std::string_view document) {
  json::Reader reader(document);
  auto id = reader.read_string();
  if (!id) {
    return std::unexpected(id.error().display());
  }
  if (auto end = reader.end(); !end) {
    return std::unexpected(end.error().display());
  }
  return std::move(*id);
}

} // namespace

InvokeOutcome SettingsApp::invoke_resource_operation(OperationClass operation_class,
                                                     std::string_view kind,
                                                     std::string_view payload,
                                                     OperationExtra extra) {
  if (operation_class == OperationClass::Update && kind == open_pane_kind) {
    return open_pane(payload);
  }
  if (operation_class == OperationClass::Update && kind == update_operation::kind) {
    return review_rollback(payload, extra);
  }
  if (kind == account_operation::kind) {
    return invoke_account_operation(operation_class, payload, extra);
  }
  if (kind == agent_provider_operation::kind) {
    return edit_providers(operation_class, payload);
  }
  return InvokeOutcome::handled(false);
}

InvokeOutcome SettingsApp::open_pane(std::string_view payload) {
  auto id = read_section_id(payload);
  if (!id) {
    return InvokeOutcome::error(std::move(id.error()));
  }
  auto target = SettingsSection::from_id(*id);
  if (!target) {
    return InvokeOutcome::error(std::string(pane_unavailable_message));
  }
  select_section(*target);
  return InvokeOutcome::handled(true);
}

InvokeOutcome SettingsApp::review_rollback(std::string_view payload, OperationExtra extra) {
  auto operation = read_operation<UpdateOperation>(payload);
  if (!operation) {
    return InvokeOutcome::error(std::move(operation.error()));
  }
  if (!std::holds_alternative<update_operation::ReviewRollback>(*operation)) {
    return InvokeOutcome::error(std::string(update_mismatch_message));
  }
  // The Updates pane opens its review when the invocation reaches it; while
  // Updates shows, the start path reaches the pane before this handler.
  select_section(SettingsSection::updates);
  // The outcome is kept whole: its message lives in it.
  InvokeOutcome reached =
      Widget::invoke_resource_operation(OperationClass::Update, update_operation::kind, payload, extra);
  if (const auto* error = reached.error_message()) {
    return InvokeOutcome::error(*error);
  }
  return InvokeOutcome::handled(true);
}

InvokeOutcome SettingsApp::edit_providers(OperationClass operation_class, std::string_view payload) {
  if (operation_class != OperationClass::Effect) {
    return InvokeOutcome::error(std::string(provider_effect_message));
  }
  auto operation = read_operation<AgentProviderOperation>(payload);
  if (!operation) {
    return InvokeOutcome::error(std::move(operation.error()));
  }
  auto config = agent_provider_config::ProviderConfig::load();
  if (config.load_error) {
    // Not edited at all: the save would refuse it, and a removal would
    // already have dropped the provider's key.
    return InvokeOutcome::error(std::string(provider_not_saved_prefix) + config.save().error());
  }
  if (auto applied = apply_provider_operation(config, *operation); !applied) {
    return InvokeOutcome::error(std::move(applied.error()));
  }
  if (auto saved = config.save(); !saved) {
    return InvokeOutcome::error(std::string(provider_not_saved_prefix) + saved.error());
  }
  select_section(SettingsSection::agent_models);
  return InvokeOutcome::handled(true);
}

} // namespace settings
