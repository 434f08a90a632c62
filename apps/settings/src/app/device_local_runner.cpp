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

} // namespace

template <class Op>
RunnerResult SettingsApp::apply_at_once(std::string_view kind, std::string_view document, SettingsSection target) {
  auto decided = decide<Op>(kind, document);
  if (!decided) {
    return std::unexpected(decided.error());
  }
  select_section(target);
  return finish_device_local_operation(decided->text, apply_now(decided->operation, keyboard_layouts));
}

template <class Op>
RunnerResult SettingsApp::hand_off(std::string_view kind, std::string_view document, SettingsSection target) {
  auto decided = decide<Op>(kind, document);
  if (!decided) {
    return std::unexpected(decided.error());
  }
  select_section(target);
  if constexpr (std::is_same_v<Op, DeviceMeshOperation>) {
    device_mesh_requests.publish(std::move(decided->operation));
  } else {
    DeviceLocalRequest request = DeviceLocalRequest::of(std::move(decided->operation));
    if (auto checked = check_before_hand_off(*request.operation); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    device_local_requests.publish(std::move(request));
  }
  operation_status.publish(OperationStatus::running(decided->text));
  running_operation = std::move(decided->text);
  hand_off_section = target;
  held_from = held_operations->next_serial();
  running_held = nullptr;
  return {};
}

RunnerResult
SettingsApp::run_device_local_operation(kavo_ui::OperationClass, std::string_view kind, std::string_view document) {
  using Step = RunnerResult (SettingsApp::*)(std::string_view, std::string_view, SettingsSection);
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
  if (!park_running_operation()) {
    return std::unexpected(std::string(operation_still_running_message));
  }
  for (const Row& row : rows) {
    if (row.kind == kind) {
      return (this->*row.step)(kind, document, row.section);
    }
  }
  return std::unexpected(std::string(unknown_device_local_kind_message));
}

RunnerResult SettingsApp::finish_device_local_operation(std::string_view operation_text, Applied applied) {
  std::string text(operation_text);
  running_operation = text;
  if (!applied.outcome) {
    operation_status.publish(OperationStatus::failed(std::move(text), std::move(applied.outcome.error())));
  } else if (applied.writes.empty()) {
    operation_status.publish(OperationStatus::succeeded(std::move(text), std::move(*applied.outcome)));
  } else {
    // Succeeded only once what it stored is on disk.
    operation_status.publish(
        OperationStatus::saving(std::move(text), std::move(*applied.outcome), std::move(applied.writes)));
    settle_saving_operation();
  }
  structure_changed = true;
  rebuild();
  return {};
}

void SettingsApp::settle_saving_operation() {
  const OperationStatus status = operation_status.snapshot();
  const auto* saving = std::get_if<operation_status::Saving>(&status.value);
  if (saving == nullptr) {
    return;
  }
  auto written = file_writer::outcome_of(saving->writes);
  if (!written) {
    return;
  }
  if (*written) {
    operation_status.publish(OperationStatus::succeeded(saving->operation, saving->message));
    return;
  }
  operation_status.publish(
      OperationStatus::failed(saving->operation, std::string(kavo_ui::setting_not_saved_prefix) + written->error()));
  // An operation applied here has no pane to put its values back: the page
  // reads the files again, as they are stored.
  if (!hand_off_section) {
    structure_changed = true;
    rebuild();
  }
}

HeldEntry SettingsApp::held_of_running() {
  if (running_held == nullptr && running_operation && held_from != 0) {
    running_held = held_operations->find(*running_operation, held_from);
    if (running_held != nullptr) {
      held_operations->claim(running_held);
    }
  }
  return running_held;
}

void SettingsApp::answer_held_operation() {
  if (!running_operation) {
    return;
  }
  auto entry = held_of_running();
  if (entry == nullptr || !entry->outcome) {
    return;
  }
  if (operation_status.snapshot().is_running(*running_operation)) {
    if (*entry->outcome) {
      operation_status.publish(OperationStatus::succeeded(*running_operation, **entry->outcome));
    } else {
      operation_status.publish(OperationStatus::failed(*running_operation, entry->outcome->error()));
    }
  }
  held_operations->forget(entry);
}

bool SettingsApp::park_running_operation() {
  if (!busy) {
    return true;
  }
  if (!running_operation) {
    return false;
  }
  settle_saving_operation();
  answer_held_operation();
  const OperationStatus status = operation_status.snapshot();
  const std::string& text = *running_operation;
  Parked set_aside{busy_ticket, status, !hand_off_section};
  if (status.is_running(text)) {
    auto entry = held_of_running();
    if (entry == nullptr) {
      return false;
    }
    set_aside.waits = std::move(entry);
  } else if (const auto* saving = std::get_if<operation_status::Saving>(&status.value);
             saving == nullptr || saving->operation != text) {
    // An outcome already published waits for its poll.
    return false;
  }
  parked.push_back(std::move(set_aside));
  busy = false;
  running_operation.reset();
  hand_off_section.reset();
  held_from = 0;
  running_held = nullptr;
  return true;
}

bool SettingsApp::withdraw_request() {
  if (hand_off_section == SettingsSection::devices_sync) {
    return kavo_ui::take(device_mesh_requests).has_value();
  }
  if (device_local_requests.snapshot().tag() == DeviceLocalRequest::Tag::none) {
    return false;
  }
  device_local_requests.publish(DeviceLocalRequest::none());
  return true;
}

void SettingsApp::end_hand_off_of_dropped_pane() {
  if (!hand_off_section || !running_operation) {
    return;
  }
  // The first build replaces no pane; the pane of the hand-off's own section
  // is only dropped by a rebuild of a shell that exists.
  if (!app_shell && section == *hand_off_section) {
    return;
  }
  // A held operation goes on without its page and is answered as it ends.
  if (operation_status.snapshot().is_running(*running_operation) && held_of_running() == nullptr) {
    withdraw_request();
    operation_status.publish(OperationStatus::failed(*running_operation, std::string(pane_closed_message)));
  }
  hand_off_section.reset();
}

} // namespace settings
