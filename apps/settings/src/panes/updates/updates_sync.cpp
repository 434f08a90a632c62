// The pane's sync: worker results, the first seed, the request from the cell,
// the running operation, and the handlers.

#include "panes/updates/updates_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_json.hpp"

#include <algorithm>
#include <variant>

namespace settings::panes {
namespace {

using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// The key an operation sets and the value it writes there.
std::pair<std::string_view, ScalarValue> request_entry(const UpdateOperation& operation) {
  return std::visit(
      [](const auto& variant) -> std::pair<std::string_view, ScalarValue> {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, update_operation::Check>) {
          return {check_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::Restart>) {
          return {restart_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::ReviewRollback>) {
          return {review_rollback_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::Rollback>) {
          return {rollback_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::RefreshFirmware>) {
          return {firmware_refresh_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::InstallFirmware>) {
          return {firmware_install_key, true};
        } else if constexpr (std::is_same_v<T, update_operation::SetAutomatic>) {
          return {automatic_key, variant.enabled};
        } else if constexpr (std::is_same_v<T, update_operation::SetSchedule>) {
          return {schedule_key, variant.schedule};
        } else {
          return {metered_key, variant.allowed};
        }
      },
      operation);
}

// The update operation of a running status, when it is one.
std::optional<UpdateOperation> running_update_operation(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  std::string prefix = std::string(update_operation::kind) + ":";
  if (!text->starts_with(prefix)) {
    return std::nullopt;
  }
  auto operation = read_operation<UpdateOperation>(std::string_view(*text).substr(prefix.size()));
  return operation ? std::optional(std::move(*operation)) : std::nullopt;
}

} // namespace

// No button pressed, and the controls showing the pane's values.
void UpdatesPane::write_controls(StateDocument& document) const {
  for (auto key : button_keys) {
    put_state(document, key, false);
  }
  put_state(document, automatic_key, prefs.auto_);
  if (schedule) {
    put_state(document, schedule_key, *schedule);
  }
  if (metered) {
    put_state(document, metered_key, *metered);
  }
}

void UpdatesPane::write_request(StateDocument& document, const UpdateOperation& operation) const {
  write_controls(document);
  auto [key, value] = request_entry(operation);
  put_state(document, key, std::move(value));
}

void UpdatesPane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  StateDocument& working = working_document(document);
  if (seed_pending) {
    start_status_read();
    seed(working);
  }
  drain_status_results(working);
  if (reading_status()) {
    // A request waits in its cell, and a press in the document, until the
    // pane knows the system's state.
    sync_content(working, context);
    return;
  }
  drain_check_results(working);
  drain_refresh_results();
  drain_change_results(working);
  drain_install_events();
  take_page_presses(working);
  take_request(working);
  if (status_attached) {
    write_running_operation(working);
  } else {
    // A pane used on its own acts on what its controls write, every sync.
    run_handlers(working);
  }
  sync_content(working, context);
}

void UpdatesPane::seed(StateDocument& document) {
  write_controls(document);
  applied_prefs = prefs;
  seed_pending = false;
}

void UpdatesPane::take_request(StateDocument& document) {
  auto request = take_request_of<UpdateOperation>();
  if (!request) {
    return;
  }
  write_request(document, *request);
  run_handlers(document);
}

void UpdatesPane::write_running_operation(StateDocument& document) {
  // The running operation is shown in the controls; its handlers ran when it
  // was taken, and a check or firmware refresh reports from its worker.
  if (auto running = running_update_operation(running_operation_text())) {
    write_request(document, *running);
  } else if (change_held && !change_held->ended()) {
    // A change handed over shows until it ends.
    write_request(document, change_held->change().operation);
  } else {
    write_request(document, update_operation::SetAutomatic{prefs.auto_});
  }
}

void UpdatesPane::run_handlers(StateDocument& document) {
  handle_check(document);
  handle_firmware_refresh(document);
  handle_firmware_install(document);
  handle_restart(document);
  handle_automatic(document);
  handle_schedule(document);
  handle_metered(document);
  handle_rollback(document);
}

// The status read feeds the pane in the order it was read; the controls then
// show what it found.
void UpdatesPane::drain_status_results(StateDocument& document) {
  if (!status_results) {
    return;
  }
  auto received = status_results->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  status_results.reset();
  request_rebuild();
  if (!received || !*received) {
    const std::string error = received ? received->error() : "worker stopped";
    status_read_failure = "The update status could not be read: " + error;
    firmware_updates = std::unexpected(error);
    firmware_history = std::unexpected(error);
    return;
  }
  UpdateStatusRead& read = **received;
  release = std::move(read.release);
  auto_timer = read.auto_timer;
  if (auto_timer) {
    // The timer wins over the stored preference; nothing is saved for it.
    prefs.auto_ = *auto_timer;
    applied_prefs.auto_ = *auto_timer;
  }
  rollback_target = std::move(read.rollback_target);
  image = std::move(read.image);
  schedule = std::move(read.schedule);
  metered = read.metered;
  firmware_updates = std::move(read.firmware_updates);
  firmware_history = std::move(read.firmware_history);
  write_controls(document);
}

void UpdatesPane::drain_check_results(StateDocument& document) {
  if (!check_results) {
    return;
  }
  auto received = check_results->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  check_results.reset();
  checking = false;
  request_rebuild();
  const UpdateOperation check = update_operation::Check{};
  if (!received) {
    details_line = "Updates could not be checked: worker stopped";
    publish_update_failure(check, "update check worker stopped");
    return;
  }
  if (!*received && received->error().not_started) {
    details_line = "Updates could not be checked: worker could not start";
    publish_update_failure(check, "update check worker could not start");
    return;
  }
  if (!*received) {
    details_line = "Updates could not be checked: " + received->error().text;
    publish_update_failure(check, *details_line);
    return;
  }
  release = std::move((*received)->release);
  rollback_target = std::move((*received)->rollback_target);
  image = std::move((*received)->image);
  auto checked_at = services.clock();
  details_line.reset();
  // What the check found is shown; the time of the check only once stored.
  auto saved = persist_prefs([&](UpdatePrefs& stored) { stored.last_checked = checked_at; });
  if (!saved) {
    report_save_failure(document, saved.error(), {});
    publish_update_failure(check, status_line.value_or(saved.error()));
    return;
  }
  report_saved(document, *saved);
  prefs.last_checked = checked_at;
  applied_prefs.last_checked = checked_at;
  publish_update_success(check, "update check finished");
}

void UpdatesPane::drain_refresh_results() {
  if (!refresh_results) {
    return;
  }
  auto received = refresh_results->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  refresh_results.reset();
  refreshing_firmware = false;
  request_rebuild();
  const UpdateOperation refresh = update_operation::RefreshFirmware{};
  std::string error;
  if (!received) {
    error = "firmware refresh worker stopped";
  } else if (!*received && received->error().not_started) {
    // Nothing was read, so the lists shown stay.
    firmware_line = "Firmware metadata could not be refreshed: worker could not start";
    publish_update_failure(refresh, "firmware refresh worker could not start");
    return;
  } else if (!*received) {
    error = received->error().text;
  } else {
    firmware_updates = std::move((*received)->updates);
    firmware_history = std::move((*received)->history);
    firmware_line.reset();
    publish_update_success(refresh, "firmware metadata refreshed");
    return;
  }
  firmware_updates = std::unexpected(error);
  firmware_history = std::unexpected(error);
  firmware_line = "Firmware metadata could not be refreshed: " + error;
  publish_update_failure(refresh, *firmware_line);
}

// Every event that waits, in order; the stream is dropped once it has ended.
void UpdatesPane::drain_install_events() {
  if (!install_events) {
    return;
  }
  bool ended = false;
  while (true) {
    auto received = install_events->try_recv();
    if (received) {
      ended = take_install_event(std::move(*received)) || ended;
      request_rebuild();
      continue;
    }
    if (received.error() == channel::TryRecvError::empty && !ended) {
      return;
    }
    break;
  }
  const bool closed_early = !ended;
  install_events.reset();
  if (closed_early) {
    // The installer went away without a last word: the installation failed.
    take_install_event(os_actions::firmware::install_event::Failed{"firmware installer stopped"});
    request_rebuild();
  }
}

bool UpdatesPane::take_install_event(os_actions::firmware::FirmwareInstallEvent event) {
  namespace event_kind = os_actions::firmware::install_event;
  const UpdateOperation install = update_operation::InstallFirmware{};
  if (const auto* preparing = std::get_if<event_kind::Preparing>(&event)) {
    install_state = install_state::Running{"Preparing " + std::to_string(preparing->count) + " update(s)…", 0};
    return false;
  }
  if (auto* progress = std::get_if<event_kind::Progress>(&event)) {
    const auto* running = std::get_if<install_state::Running>(&install_state);
    // The shown percentage never goes back within one installation.
    const std::uint8_t shown = running != nullptr ? std::max(running->percent, progress->percent) : progress->percent;
    install_state = install_state::Running{std::move(progress->message), shown};
    return false;
  }
  if (const auto* finished = std::get_if<event_kind::Finished>(&event)) {
    install_state = install_state::Finished{finished->restart_required};
    firmware_line = finished->restart_required ? "Firmware installation finished. Restart to activate the update."
                                               : "Firmware installation finished successfully.";
    firmware_updates = os_actions::firmware::get_firmware_updates();
    firmware_history = os_actions::firmware::get_firmware_history();
    publish_update_success(install, "firmware installation finished");
    return true;
  }
  const auto& failed = std::get<event_kind::Failed>(event);
  install_state = install_state::Idle{};
  firmware_line = "Firmware installation failed: " + failed.message;
  publish_update_failure(install, *firmware_line);
  return true;
}

} // namespace settings::panes
