// The eight handlers: each reads its own key of the working document, acts
// through the back end, the firmware service or the restart command, and
// reports the outcome for the running operation. A change of the system runs
// on a worker; its answer is finished here too.

#include "panes/frame/save_failure.hpp"
#include "panes/updates/updates_controls.hpp"
#include "panes/updates/updates_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using kavo_ui::StateDocument;

constexpr std::string_view handlers_log_module = "settings::panes::updates";

// Shown as the rollback line after a successful rollback; finish_rollback copies it into an owned
// string.
constexpr std::string_view rollback_done_notice =
    "Done. The previous image is what this machine will boot next. Restart when you are ready — nothing has been "
    "removed, so this is reversible.";

void warn(std::string_view message, std::string_view op, const std::string& error) {
  logging::warn(handlers_log_module, message, {{"op", std::string(op)}, {"error", error}});
}

} // namespace

// The check itself runs elsewhere, so this handler reports refusals and leaves a started check
// without an outcome for now.
void UpdatesPane::handle_check(StateDocument& document) {
  if (!take_state_flag(document, check_key)) {
    return;
  }
  const UpdateOperation check = update_operation::Check{};
  request_rebuild();
  // A second press while a check runs starts nothing and fails as an operation of its own; the
  // running check goes on.
  if (checking) {
    publish_update_failure(check, "an update check is already running");
    return;
  }
  start_update_check();
  checking = true;
}

void UpdatesPane::handle_firmware_refresh(StateDocument& document) {
  if (!take_state_flag(document, firmware_refresh_key)) {
    return;
  }
  const UpdateOperation refresh = update_operation::RefreshFirmware{};
  request_rebuild();
  // Refreshing and installing share this test, so neither starts while firmware work is in
  // progress.
  if (firmware_busy()) {
    publish_update_failure(refresh, "firmware work is already in progress");
    return;
  }
  start_firmware_refresh();
  refreshing_firmware = true;
}

// Passes the list the pane now holds to the firmware service. A refusal is told twice: in
// firmware_line for the page and as the failure of the operation.
void UpdatesPane::handle_firmware_install(StateDocument& document) {
  if (!take_state_flag(document, firmware_install_key)) {
    return;
  }
  const UpdateOperation install = update_operation::InstallFirmware{};
  request_rebuild();
  if (firmware_busy()) {
    firmware_line = "Firmware work is already in progress";
    publish_update_failure(install, "firmware work is already in progress");
    return;
  }
  // Without a readable inventory the service is not called, and the inventory's own error takes
  // the place of the start error, so one failure path serves both. The callback wakes the pane
  // from outside, which lets it pick up progress without waiting for user input.
  auto started = firmware_updates
                     ? services.start_firmware_install(*firmware_updates, [wake = workers.waker()] { wake.wake(); })
                     : std::expected<channel::Receiver<os_actions::firmware::FirmwareInstallEvent>, std::string>(
                           std::unexpected(firmware_updates.error()));
  if (!started) {
    firmware_line = "Firmware upgrades could not be installed: " + started.error();
    publish_update_failure(install, *firmware_line);
    return;
  }
  // Holding the receiver marks the installation as under way: needs_redraw and needs_idle_sync
  // both test it.
  install_events.emplace(std::move(*started));
  // Gives the card a progress bar at 0 before the first event arrives, and the reset below removes
  // the line of earlier firmware work.
  install_state = install_state::Running{"Preparing firmware transaction…", 0};
  firmware_line.reset();
}

void UpdatesPane::handle_restart(StateDocument& document) {
  if (!take_state_flag(document, restart_key)) {
    return;
  }
  const UpdateOperation restart = update_operation::Restart{};
  // Tested before the general refusal, so a repeated press is told about the restart and not about
  // some other change.
  if (restart_requested) {
    request_rebuild();
    publish_update_failure(restart, "A restart has already been requested.");
    return;
  }
  if (refuse_during_change(restart)) {
    return;
  }
  // Raised after the refusal test: a press turned away because of another change must not count as
  // a requested restart.
  restart_requested = true;
  start_change(restart, [](const UpdateServices& system) { return UpdateChangeResult{system.restart_command()}; });
}

// Success needs no text, because the system is going down. A failure is logged and shown in the
// software line.
void UpdatesPane::finish_restart(UpdateChangeResult& result) {
  if (result.changed) {
    return;
  }
  warn("restart & update failed", "reboot", result.changed.error());
  software_line = "Restarting into the staged update failed: " + result.changed.error();
}

// Three values are compared here: the requested one in the document, applied_prefs as the last
// applied baseline, and the change under way. A new choice is stored first and then carried out on
// a worker, and finish_automatic settles what the system made of it.
void UpdatesPane::handle_automatic(StateDocument& document) {
  auto requested = state_bool_at(document, automatic_key);
  if (!requested) {
    return;
  }
  const UpdateOperation operation = update_operation::SetAutomatic{*requested};
  // The document keeps the requested value while the change runs, so the same request is met again
  // on later passes. It is neither a new change nor a refusal.
  if (changing && *changing == operation) {
    return;
  }
  if (*requested == applied_prefs.auto_) {
    publish_update_success(operation, "automatic-update timer was already selected");
    return;
  }
  // Another change holds the single slot. The baseline is put back into the document, so the
  // switch returns to its old position and the request is not repeated on the next pass.
  if (refuse_during_change(operation)) {
    (void)document.put(ObjId::root(), automatic_key, applied_prefs.auto_);
    return;
  }
  // The choice is stored before the timer changes: one that cannot be stored
  // fails and changes nothing, and the timer waits until it is on disk.
  auto saved = persist_prefs([enabled = *requested](UpdatePrefs& stored) { stored.auto_ = enabled; });
  // A failed write ends the request here with the timer untouched. The stored value is handed over
  // for the document, and the page's own status text is preferred as the reason when there is one.
  if (!saved) {
    report_save_failure(document, saved.error(), {automatic_value()});
    publish_update_failure(operation, status_line.value_or(saved.error()));
    return;
  }
  report_saved(document, *saved);
  // Moves the baseline but leaves prefs alone, so finish_automatic can still fall back on the
  // older value.
  applied_prefs.auto_ = *requested;
  const bool enabled = *requested;
  start_change(operation,
               [enabled](const UpdateServices& system) {
                 // The timer is read back after a failure too, because a failed command may still
                 // have changed it.
                 UpdateChangeResult result{system.backend->set_automatic_updates(enabled)};
                 result.auto_timer = system.backend->automatic_updates_enabled();
                 return result;
               },
               {*saved});
}

// Settles prefs, applied_prefs and the document on one value: the timer's real state where it is
// known. If "on" was requested and the timer reads back off, all three end up off and the details
// line says so.
void UpdatesPane::finish_automatic(StateDocument& document, bool requested, UpdateChangeResult& result) {
  // A worker that stopped without an answer learned nothing, so the last known timer state is kept
  // instead of being cleared.
  if (result.answered) {
    auto_timer = result.auto_timer;
  }
  if (!result.changed) {
    warn("automatic updates could not be changed", "set_update_timer", result.changed.error());
    details_line = "Automatic updates could not be changed: " + result.changed.error();
    // With no known timer state this falls back on prefs, which handle_automatic did not change.
    bool effective = auto_timer.value_or(prefs.auto_);
    prefs.auto_ = effective;
    applied_prefs.auto_ = effective;
    (void)document.put(ObjId::root(), automatic_key, effective);
    return;
  }
  // A change that succeeded but could not be read back counts as done as requested.
  bool effective = auto_timer.value_or(requested);
  prefs.auto_ = effective;
  if (effective != requested) {
    // The system kept the timer as it was: that state is the new baseline,
    // so the same request again runs the change again.
    applied_prefs.auto_ = effective;
    (void)document.put(ObjId::root(), automatic_key, effective);
    details_line = std::string("Automatic updates are still ") + (effective ? "on" : "off") +
                   ". The system did not accept the change.";
  } else {
    details_line.reset();
    if (applied_prefs.auto_ != effective) {
      // A write of the choice that failed meanwhile put the stored choice
      // back; the timer the system now runs wins over it.
      applied_prefs.auto_ = effective;
      (void)document.put(ObjId::root(), automatic_key, effective);
    }
  }
}

// The schedule has no stored preference: the value last read from the system is the baseline, and
// it moves once the change has succeeded.
void UpdatesPane::handle_schedule(StateDocument& document) {
  auto requested = state_text_at(document, schedule_key);
  if (!requested) {
    return;
  }
  const UpdateOperation operation = update_operation::SetSchedule{*requested};
  if (changing && *changing == operation) {
    return;
  }
  if (!schedule) {
    publish_update_failure(operation, "The update schedule is unavailable on this machine.");
    return;
  }
  // Compared before the list of labels, so a schedule already in force is accepted even if the
  // page does not offer it.
  if (*requested == *schedule) {
    publish_update_success(operation, "update schedule was already selected");
    return;
  }
  request_rebuild();
  // Limits what reaches the back end to the labels the page knows, since the document holds free
  // text.
  if (std::find(schedule_labels.begin(), schedule_labels.end(), *requested) == schedule_labels.end()) {
    publish_update_failure(operation, "unsupported update schedule");
    return;
  }
  if (refuse_during_change(operation)) {
    (void)document.put(ObjId::root(), schedule_key, *schedule);
    return;
  }
  // The label is copied into the worker's function, which outlives this call and the local it came
  // from.
  start_change(operation, [label = *requested](const UpdateServices& system) {
    UpdateChangeResult result{system.backend->set_download_schedule(label)};
    // Read back after success alone; after a failure finish_schedule keeps the old baseline and
    // needs no new value.
    if (result.changed) {
      result.schedule = system.backend->download_schedule();
    }
    return result;
  });
}

void UpdatesPane::finish_schedule(StateDocument& document, const std::string& requested, UpdateChangeResult& result) {
  if (!result.changed) {
    details_line = "Download schedule could not be changed: " + result.changed.error();
    (void)document.put(ObjId::root(), schedule_key, *schedule);
    return;
  }
  // The system's own answer wins over the request. If "Weekly" was accepted but cannot be read
  // back, "Weekly" becomes the baseline.
  schedule = result.schedule.value_or(requested);
  details_line.reset();
}

// Follows the path of handle_schedule with a bool, so there is no list of labels to check against.
void UpdatesPane::handle_metered(StateDocument& document) {
  auto requested = state_bool_at(document, metered_key);
  if (!requested) {
    return;
  }
  const UpdateOperation operation = update_operation::SetMetered{*requested};
  if (changing && *changing == operation) {
    return;
  }
  // An unknown policy has no baseline to compare with or return to, so the request fails before
  // anything dereferences it.
  if (!metered) {
    publish_update_failure(operation, "The metered-network policy is unavailable on this machine.");
    return;
  }
  if (*requested == *metered) {
    publish_update_success(operation, "metered-network policy was already selected");
    return;
  }
  if (refuse_during_change(operation)) {
    (void)document.put(ObjId::root(), metered_key, *metered);
    return;
  }
  start_change(operation, [allowed = *requested](const UpdateServices& system) {
    UpdateChangeResult result{system.backend->set_metered_allowed(allowed)};
    if (result.changed) {
      result.metered = system.backend->metered_allowed();
    }
    return result;
  });
}

void UpdatesPane::finish_metered(StateDocument& document, bool requested, UpdateChangeResult& result) {
  if (!result.changed) {
    details_line = "Metered-network policy could not be changed: " + result.changed.error();
    (void)document.put(ObjId::root(), metered_key, *metered);
    return;
  }
  // A missing read-back after success falls back on the request, so the next comparison in
  // handle_metered still has a value.
  metered = result.metered.value_or(requested);
  details_line.reset();
}

// Serves two keys in one pass: the first opens the review and finishes at once, the second runs
// the rollback on a worker.
void UpdatesPane::handle_rollback(StateDocument& document) {
  if (take_state_flag(document, review_rollback_key)) {
    rollback_review_open = true;
    // Clears the result of an earlier attempt, so the review does not open beside an outdated
    // message.
    rollback_line.reset();
    request_rebuild();
    publish_update_success(update_operation::ReviewRollback{}, "rollback details opened");
  }
  if (!take_state_flag(document, rollback_key)) {
    return;
  }
  const UpdateOperation rollback = update_operation::Rollback{};
  if (refuse_during_change(rollback)) {
    return;
  }
  start_change(rollback, [](const UpdateServices& system) {
    UpdateChangeResult result{system.backend->roll_back()};
    // The target is read again because a rollback changes which image the next one would return
    // to.
    if (result.changed) {
      result.rollback_target = system.backend->rollback_target();
    }
    return result;
  });
}

// A failure leaves the review open with its error, so the user can confirm again or cancel.
// Success closes it.
void UpdatesPane::finish_rollback(UpdateChangeResult& result) {
  if (!result.changed) {
    warn("rollback failed", "rollback", result.changed.error());
    rollback_line = "Rolling back failed: " + result.changed.error();
    return;
  }
  rollback_review_open = false;
  rollback_line = std::string(rollback_done_notice);
  // May become empty, in which case confirmation_choices offers nothing even when the review is
  // open again.
  rollback_target = std::move(result.rollback_target);
}

void UpdatesPane::take_page_presses(StateDocument& document) {
  if (take_state_flag(document, rollback_cancel_key)) {
    close_confirmation();
  }
}

// Returns the two control names while the review is open and has a target, with the confirmation
// first; otherwise the list is empty.
std::vector<std::string> UpdatesPane::confirmation_choices() const {
  if (!rollback_review_open || !rollback_target) {
    return {};
  }
  return {std::string(rollback_confirm_id), std::string(rollback_cancel_id)};
}

void UpdatesPane::close_confirmation() {
  // Does nothing when the review is already closed, which spares a rebuild and makes repeated
  // calls harmless.
  if (rollback_review_open) {
    rollback_review_open = false;
    request_rebuild();
  }
}

// Keeps system changes to one at a time: the pane has a single slot for the running change and its
// result. Callers must return when this gives true, since the failure is already published.
bool UpdatesPane::refuse_during_change(const UpdateOperation& operation) {
  if (!changing) {
    return false;
  }
  request_rebuild();
  publish_update_failure(operation, "another update change is still running");
  return true;
}

// Completes a change begun by a handler or taken over in with_status. It returns at once while the
// worker is still running, so it can be called on every pass.
void UpdatesPane::drain_change_results(StateDocument& document) {
  if (!change_held || !change_held->ended()) {
    return;
  }
  // The held change is moved out and both members are cleared before the result is handled, so the
  // pane is free for a new change whatever the outcome.
  const auto ended = std::move(*change_held);
  change_held.reset();
  changing.reset();
  request_rebuild();
  const auto& end = ended.end();
  // A choice whose write failed was not carried out: the frame shows the
  // stored one again with the page's line.
  if (end || end.error().why != StepNotRun::Why::write_failed) {
    // A worker that ended without a result becomes an ordinary failed change, so each finish
    // method has one failure path and not a separate one for a lost worker.
    UpdateChangeResult result = end ? *end : UpdateChangeResult{std::unexpected("worker stopped")};
    // The operation travels with the change, and its own value is what the finish methods compare
    // against, not whatever the document holds by now.
    std::visit(
        [&](const auto& variant) {
          using T = std::decay_t<decltype(variant)>;
          if constexpr (std::is_same_v<T, update_operation::SetAutomatic>) {
            finish_automatic(document, variant.enabled, result);
          } else if constexpr (std::is_same_v<T, update_operation::SetSchedule>) {
            finish_schedule(document, variant.schedule, result);
          } else if constexpr (std::is_same_v<T, update_operation::SetMetered>) {
            finish_metered(document, variant.allowed, result);
          } else if constexpr (std::is_same_v<T, update_operation::Restart>) {
            finish_restart(result);
          } else if constexpr (std::is_same_v<T, update_operation::Rollback>) {
            finish_rollback(result);
          }
        },
        ended.change().operation);
  }
  // A refused choice stored back as the system keeps it.
  for (const auto& write : ended.put_back()) {
    // These writes happened outside the pane, so they are reported as its own saves are.
    report_saved(document, write);
  }
  // If storing the system's state failed as well, the user sees that failure and the document
  // receives the baseline set by finish_automatic.
  if (const auto& failure = ended.put_back_failure()) {
    report_save_failure(document, *failure, {automatic_value()});
  }
}

} // namespace settings::panes
