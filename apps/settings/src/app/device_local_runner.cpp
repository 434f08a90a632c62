// The device-local runner of SettingsApp: one operation at a time, decided
// before anything is published, then handed to its pane or applied at once.

#include "app/settings_app.hpp"

#include "input_sources/xkb_layouts.hpp"
#include "live_checks/live_checks.hpp"
#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"

#include <kavo_ui/setting_failure.hpp>

#include <array>
#include <utility>

namespace settings {
namespace {

// A decoded operation with its canonical text, worked out before anything is
// published or changed, so a rejected operation is never carried out.
template <class Op> struct Decided {
  Op operation;
  std::string text;
};

template <class Op> std::expected<Decided<Op>, std::string> decide(std::string_view kind, std::string_view document) {
  auto operation = read_operation<Op>(document);
  if (!operation) {
    return std::unexpected(operation.error());
  }
  auto text = normalize_device_local_operation(kind, document);
  if (!text) {
    return std::unexpected(text.error());
  }
  return Decided<Op>{std::move(*operation), std::move(*text)};
}

InstalledLayouts installed_layouts(const std::shared_ptr<KeyboardLayoutCatalog>& catalog) {
  return [catalog] {
    auto layouts = catalog->layouts();
    return std::vector<KeyboardLayoutOption>(layouts.begin(), layouts.end());
  };
}

Applied apply_now(const InputOperation& operation, const std::shared_ptr<KeyboardLayoutCatalog>& catalog) {
  return apply_input_operation(operation, installed_layouts(catalog));
}

Applied apply_now(const KeyboardSourceOperation& operation, const std::shared_ptr<KeyboardLayoutCatalog>& catalog) {
  return apply_keyboard_source_operation(operation, installed_layouts(catalog));
}

Applied apply_now(const TimeDateOperation& operation, const std::shared_ptr<KeyboardLayoutCatalog>&) {
  return apply_time_date_operation(operation);
}

// The changes of the system among the operations the runner applies: they
// run on a worker. The input preferences are only stored.
std::optional<SystemChange> system_change_of(const InputOperation&) {
  return std::nullopt;
}

std::optional<SystemChange> system_change_of(const KeyboardSourceOperation&) {
  return std::nullopt;
}

std::optional<SystemChange> system_change_of(const TimeDateOperation& operation) {
  return time_date_system_change(operation);
}

HeldOutcome system_change_answer(std::monostate&, const StepEnd<AppliedOutcome>& end) {
  if (!end) {
    return std::unexpected(end.error().reason);
  }
  return *end;
}

} // namespace

template <class Op>
RunnerResult SettingsApp::apply_at_once(kavo_ui::OperationTicket ticket,
                                        std::string_view kind,
                                        std::string_view document,
                                        SettingsSection target) {
  auto decided = decide<Op>(kind, document);
  if (!decided) {
    return std::unexpected(decided.error());
  }
  select_section(target);
  const OperationId id = held_operations->accept(
      std::move(decided->text), std::string(target.id()), ticket, std::string(device_local_failure_code));
  if (auto change = system_change_of(decided->operation)) {
    hold_system_change(id, target, std::move(*change));
  } else {
    Applied applied = apply_now(decided->operation, keyboard_layouts);
    held_operations->end(id, std::move(applied.outcome), std::move(applied.writes));
  }
  applied_here.push_back(id);
  // The page shows the new state.
  structure_changed = true;
  rebuild();
  return {};
}

template <class Op>
RunnerResult SettingsApp::hand_off(kavo_ui::OperationTicket ticket,
                                   std::string_view kind,
                                   std::string_view document,
                                   SettingsSection target) {
  auto decided = decide<Op>(kind, document);
  if (!decided) {
    return std::unexpected(decided.error());
  }
  select_section(target);
  DeviceLocalRequest request = DeviceLocalRequest::of(std::move(decided->operation));
  if (auto checked = check_before_hand_off(*request.operation); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  request.record = held_operations->accept(
      std::move(decided->text), std::string(target.id()), ticket, std::string(device_local_failure_code));
  device_local_requests.publish(std::move(request));
  return {};
}

RunnerResult SettingsApp::run_device_local_operation(kavo_ui::OperationTicket ticket,
                                                     kavo_ui::OperationClass,
                                                     std::string_view kind,
                                                     std::string_view document) {
  using Step =
      RunnerResult (SettingsApp::*)(kavo_ui::OperationTicket, std::string_view, std::string_view, SettingsSection);
  struct Row {
    std::string_view kind;
    SettingsSection section;
    Step step;
  };
  auto step_of = []<class Kind>(Kind) -> Step {
    if constexpr (Kind::road == DeviceLocalRoad::applied_at_once) {
      return &SettingsApp::apply_at_once<typename Kind::Operation>;
    } else {
      return &SettingsApp::hand_off<typename Kind::Operation>;
    }
  };
  static const auto rows = [&]<class... Kinds>(TypeList<Kinds...>) {
    return std::array<Row, sizeof...(Kinds)>{Row{Kinds::kind, Kinds::section, step_of(Kinds{})}...};
  }(DeviceLocalKinds{});
  // One request at a time waits for its page; one handed over or ended
  // goes on by itself.
  held_operations->advance();
  if (is_busy()) {
    return std::unexpected(std::string(operation_still_running_message));
  }
  for (const Row& row : rows) {
    if (row.kind == kind) {
      return (this->*row.step)(ticket, kind, document, row.section);
    }
  }
  return std::unexpected(std::string(unknown_device_local_kind_message));
}

void SettingsApp::hold_system_change(OperationId id, SettingsSection target, SystemChange change) {
  auto fault = [](WorkerFault fault) { return AppliedOutcome(std::unexpected(std::move(fault.text))); };
  (void)held_operations->hold(
      id,
      HeldPlan<std::monostate, AppliedOutcome>{
          std::string(target.id()),
          {},
          {},
          step_on_worker<AppliedOutcome>(runner_workers, "kavo-system-change", std::move(change), std::move(fault)),
          system_change_answer});
  // Its page shows the system as it is once the change has ended.
  changed_on_workers.push_back(id);
}

bool SettingsApp::withdraw_request() {
  // A submit of the account form or credential not taken yet.
  if (const auto waiting = account_commands.snapshot();
      waiting && (std::holds_alternative<account_command::SubmitForm>(waiting->value) ||
                  std::holds_alternative<account_command::SubmitReauthentication>(waiting->value))) {
    account_commands.publish(std::nullopt);
    return true;
  }
  if (device_local_requests.snapshot().tag() == DeviceLocalRequest::Tag::none) {
    return false;
  }
  device_local_requests.publish(DeviceLocalRequest::none());
  return true;
}

void SettingsApp::end_hand_off_of_dropped_pane() {
  const OperationId id = held_operations->needing_page();
  if (id == no_operation) {
    return;
  }
  // The first build replaces no pane; the pane of the request's own
  // section is only dropped by a rebuild of a shell that exists.
  if (!app_shell && held_operations->owner_of(id) == section.id()) {
    return;
  }
  withdraw_request();
  held_operations->end(id, std::unexpected(std::string(pane_closed_message)));
}

} // namespace settings
