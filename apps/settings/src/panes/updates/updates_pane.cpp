/*
 * Sets up the Updates pane and ties it to stored preferences, the system services and the records
 * of running operations. A pane is built from the preferences on disk, given its request cell and
 * records, and takes over a change that is still running. Stored choices are written section by
 * section, and the timer's real state overrides the stored one. The free functions near the end
 * turn a worker's result into the operation's outcome without needing the pane, and store back a
 * choice the system did not accept.
 */
#include "panes/updates/updates_pane.hpp"
#include "panes/updates/make_updates_pane.hpp"

#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>
#include <os_actions/system_path.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view pane_log_module = "settings::panes::updates";
// Stands in for the error when a worker ended without a result and no failed write explains it.
constexpr std::string_view change_stopped = "worker stopped";

// A timer the system kept as it was: its state is stored as the choice.
std::expected<file_writer::Write, std::string> store_automatic_choice(bool effective) {
  // Writes the one member inside the updates section, so other preferences stored there stay as
  // they are.
  auto saved =
      save_prefs_section(&SettingsPrefs::updates, [effective](UpdatePrefs& stored) { stored.auto_ = effective; });
  if (!saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(saved->write);
}

} // namespace

UpdateServices system_update_services() {
  // Shared and const: each copy of the services uses the same back end, which the functions run by
  // workers reach through a const reference.
  auto backend = std::make_shared<const SystemUpdateBackend>();
  return UpdateServices{
      backend,
      [] { return read_os_release_info(os_actions::system_path(os_release_file)); },
      [](const std::optional<std::string>& target) { return read_image_status(target); },
      [] { return update_clock_text(); },
      [] { return reboot_system(); },
  };
}

std::string update_operation_text(const UpdateOperation& operation) {
  return encode_update_operation(update_operation::kind, operation);
}

UpdatesPane::UpdatesPane() : UpdatesPane(system_update_services()) {
}

// The system's status comes from a worker that the first sync starts.
UpdatesPane::UpdatesPane(UpdateServices given) : services(std::move(given)) {
  // Gives the pane stored choices to show before the system has been read.
  prefs = SettingsPrefs::load().updates;
}

// Works on a temporary and returns a reference to it, so the chain must be consumed within the
// same expression, as make_updates_pane does.
UpdatesPane&& UpdatesPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

// The records are attached first, because the lookup below goes through them. A change still
// running when the pane is built is then finished by drain_change_results like one it started
// itself.
UpdatesPane&& UpdatesPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  auto left =
      operations->running_of<HeldUpdateChange, UpdateChangeResult>(SettingsSection(SettingsSection::updates).id());
  if (!left.empty()) {
    // The operation is copied before the held change is moved out of the list; the other order
    // would read a moved-from object. With changing set, new changes are refused until this one
    // ends.
    changing = left.front().change().operation;
    change_held = std::move(left.front());
  }
  return std::move(*this);
}

bool UpdatesPane::needs_redraw() const {
  // These kinds of work show progress on the page, so it is redrawn even when no widget asks for
  // it.
  if (checking || refreshing_firmware || install_events) {
    return true;
  }
  return page() != nullptr && page()->needs_redraw();
}

bool UpdatesPane::needs_idle_sync() const {
  // Installation events wait in a receiver and need a sync to be picked up, also when the user
  // does nothing.
  return install_events.has_value() || (page() != nullptr && page()->needs_idle_sync());
}

kavo_ui::InvokeOutcome UpdatesPane::invoke_resource_operation(kavo_ui::OperationClass operation_class,
                                                              std::string_view kind,
                                                              std::string_view payload,
                                                              kavo_ui::OperationExtra extra) {
  // "Roll back…" is an update-class operation that the runner does not take:
  // the showing pane opens its review itself, and nothing runs.
  if (operation_class == kavo_ui::OperationClass::Update && kind == update_operation::kind) {
    auto operation = read_operation<UpdateOperation>(payload);
    // A payload that cannot be read, or any other update operation, falls through to the base
    // class unchanged.
    if (operation && std::holds_alternative<update_operation::ReviewRollback>(*operation)) {
      rollback_review_open = true;
      rollback_line.reset();
      request_rebuild();
      return kavo_ui::InvokeOutcome::handled(true);
    }
  }
  return kavo_ui::Widget::invoke_resource_operation(operation_class, kind, payload, extra);
}

void UpdatesPane::publish_update_success(const UpdateOperation& operation, std::string message) const {
  finish_operation(update_operation_text(operation), std::move(message));
}

// The failure travels as the error side of the same outcome type that publish_update_success fills
// with a message.
void UpdatesPane::publish_update_failure(const UpdateOperation& operation, std::string message) const {
  finish_operation(update_operation_text(operation), std::unexpected(std::move(message)));
}

// Only the members a change sets are written: a check that ends while the
// timer changes does not write the old timer choice back.
std::expected<file_writer::Write, std::string>
UpdatesPane::persist_prefs(const std::function<void(UpdatePrefs&)>& change) const {
  // The failure is logged here and also returned, so callers add what the user sees without
  // logging it again.
  auto saved = save_prefs_section(&SettingsPrefs::updates, change, saves_basis());
  if (!saved) {
    logging::warn(
        pane_log_module, "failed to persist update prefs", {{"op", "update_prefs_save"}, {"error", saved.error()}});
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(saved->write);
}

StoredValue UpdatesPane::automatic_value() const {
  // Takes the applied baseline and not prefs, so a document value restored after a failed save
  // matches what handle_automatic compares with.
  return {std::string(automatic_key), applied_prefs.auto_};
}

// Brings prefs, the baseline and the document together. If the store says on but the timer is
// known to be off, the result is off.
std::vector<StoredValue> UpdatesPane::values_as_stored() {
  // A store that cannot be read says nothing new: the time of the last check
  // read before is still the best known.
  if (auto stored = SettingsPrefs::load_if_readable()) {
    prefs = stored->updates;
  }
  if (auto_timer) {
    prefs.auto_ = *auto_timer;
  }
  // Without this copy handle_automatic would take the restored value for a new request and start a
  // change.
  applied_prefs = prefs;
  return {automatic_value()};
}

// Depends on update_change_answer having set kept_by_system. An empty value means the stored
// choice already stands, so nothing is written.
PutBackWrite store_back_kept_choice(HeldUpdateChange& change) {
  if (!change.kept_by_system) {
    return std::nullopt;
  }
  return store_automatic_choice(*change.kept_by_system);
}

// Turns the end of a change into the operation's outcome and, for the automatic timer, notes which
// choice must be stored back.
HeldOutcome update_change_answer(HeldUpdateChange& change, const StepEnd<UpdateChangeResult>& end) {
  // The change did not run because its choice could not be stored. kept_by_system stays empty, as
  // there is nothing to undo on disk.
  if (!end && end.error().why == StepNotRun::Why::write_failed) {
    return std::unexpected(std::string(setting_not_saved_prefix) + end.error().reason);
  }
  const UpdateChangeResult result = end ? *end : UpdateChangeResult{std::unexpected(std::string(change_stopped))};
  // The lambda names its return type because its branches return strings and errors, which would
  // otherwise be different types.
  return std::visit(
      [&](const auto& variant) -> HeldOutcome {
        using T = std::decay_t<decltype(variant)>;
        const auto& changed = result.changed;
        if constexpr (std::is_same_v<T, update_operation::SetAutomatic>) {
          if (!changed) {
            if (result.answered) {
              // The choice was stored beforehand, so a failed change leaves the wrong value on
              // disk. If turning the timer on failed and its state is unknown, off is assumed.
              // Without an answer from the worker nothing is noted.
              change.kept_by_system = result.auto_timer.value_or(!variant.enabled);
            }
            return std::unexpected("Automatic updates could not be changed: " + changed.error());
          }
          // A command can succeed without effect: on was requested, the timer reads back off, and
          // the operation fails. An unreadable timer counts as accepted.
          if (result.auto_timer.value_or(variant.enabled) != variant.enabled) {
            // The requested choice was stored before the change.
            change.kept_by_system = !variant.enabled;
            return std::unexpected(std::string("the system did not accept the automatic-update timer change"));
          }
          return std::string("automatic-update timer changed");
        } else if constexpr (std::is_same_v<T, update_operation::SetSchedule>) {
          return changed ? HeldOutcome(std::string("update schedule changed"))
                         : std::unexpected("Download schedule could not be changed: " + changed.error());
        } else if constexpr (std::is_same_v<T, update_operation::SetMetered>) {
          return changed ? HeldOutcome(std::string("metered-network policy changed"))
                         : std::unexpected("Metered-network policy could not be changed: " + changed.error());
        } else if constexpr (std::is_same_v<T, update_operation::Restart>) {
          return changed ? HeldOutcome(std::string("restart command accepted by the system"))
                         : std::unexpected("Restarting into the staged update failed: " + changed.error());
        } else if constexpr (std::is_same_v<T, update_operation::Rollback>) {
          return changed ? HeldOutcome(std::string("previous system image selected for next boot"))
                         : std::unexpected("Rolling back failed: " + changed.error());
        } else {
          // The handlers start just the five kinds above as changes; this branch gives the
          // remaining kinds of the variant a defined answer.
          return std::unexpected(std::string("unsupported update change"));
        }
      },
      change.operation);
}

// The finished pane is boxed from the temporary at the end of the chain, after any running change
// has been taken over.
std::unique_ptr<kavo_ui::Widget> make_updates_pane(const PaneCells& cells) {
  return kavo_ui::boxed(UpdatesPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
