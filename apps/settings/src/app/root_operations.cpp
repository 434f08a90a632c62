// The operations the root widget answers itself, without the runner: opening
// a section, the update review that the Updates pane opens, and the edits of
// the agent-provider configuration, which a worker carries out.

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
constexpr std::string_view provider_not_changed_code = "provider_not_changed";

// How a provider edit carried out on a worker ended.
using ProviderEdit = std::expected<void, std::string>;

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

StartOutcome SettingsApp::start_provider_operation(OperationTicket ticket,
                                                   OperationClass operation_class,
                                                   std::string_view payload) {
  if (operation_class != OperationClass::Effect) {
    return StartOutcome::rejected(std::string(provider_effect_message));
  }
  auto operation = read_operation<AgentProviderOperation>(payload);
  if (!operation) {
    return StartOutcome::rejected(std::move(operation.error()));
  }
  // Decided before anything changes: what the stored configuration refuses
  // is refused at once.
  if (auto checked = check_provider_operation(agent_provider_config::ProviderConfig::load(), *operation); !checked) {
    return StartOutcome::rejected(std::move(checked.error()));
  }
  select_section(SettingsSection::agent_models);
  const std::string owner(SettingsSection(SettingsSection::agent_models).id());
  const OperationId id =
      held_operations->accept(std::string(agent_provider_operation::kind) + ":" + operation_json(*operation),
                              owner,
                              ticket,
                              std::string(provider_not_changed_code));
  // Edits of the configuration run one after another, each on what the
  // one before it stored.
  auto job = [operation = *operation] { return edit_stored_providers(operation); };
  auto fault = [](WorkerFault fault) { return ProviderEdit(std::unexpected(std::move(fault.text))); };
  auto settle = [](std::monostate&, const StepEnd<ProviderEdit>& end) -> HeldOutcome {
    if (!end) {
      return std::unexpected(end.error().reason);
    }
    if (!*end) {
      return std::unexpected(end->error());
    }
    return std::string();
  };
  (void)held_operations->hold(
      id,
      HeldPlan<std::monostate, ProviderEdit>{
          owner,
          {},
          {},
          step_in_queue<ProviderEdit>(provider_edits, runner_workers, "kavo-provider-edit", std::move(job), fault),
          std::move(settle)});
  return StartOutcome::accepted();
}

} // namespace settings
