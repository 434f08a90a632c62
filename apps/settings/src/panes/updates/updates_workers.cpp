// The workers: the status read, the update check, the firmware refresh and
// the changes of the system, each reporting over a one-shot channel.

#include "panes/updates/updates_pane.hpp"

#include "section_list/settings_section.hpp"

namespace settings::panes {
namespace {

// A worker that threw or never started reports its reason as an error.
template <class Message> Message worker_error(WorkerFault fault) {
  // Only the fault's text goes on and its flag is dropped, which suits a channel whose error is
  // plain text.
  return std::unexpected(std::move(fault.text));
}

// Keeps the fault whole, so the receiver sees the flag as well as the text. The update check and
// the firmware refresh use this one, the status read uses worker_error.
template <class Message> Message worker_fault(WorkerFault fault) {
  return std::unexpected(std::move(fault));
}

// Wraps an error the job itself returned, with the flag false, so that it fits the same channel as
// the faults passed on by worker_fault.
WorkerFault job_error(std::string text) {
  return WorkerFault{false, std::move(text)};
}

} // namespace

void UpdatesPane::start_update_check() {
  auto [sender, receiver] = channel::make_channel<CheckMessage>();
  // The receiver is stored before the worker starts. Emplacing drops the receiver of an earlier
  // check, so the pane can take an answer only from the newest one.
  check_results.emplace(std::move(receiver));
  // The job captures members of the services and not the pane, so nothing it does on the worker
  // touches the pane's own state.
  auto job = [backend = services.backend,
              read_release = services.read_release,
              read_image = services.read_image]() -> CheckMessage {
    // Runs before the reads below, so they describe the system after the update was applied. A
    // refusal ends the job here and no partial result is sent.
    if (auto applied = backend->apply_update(); !applied) {
      return std::unexpected(job_error(applied.error()));
    }
    UpdateCheckResult result;
    result.release = read_release();
    result.rollback_target = backend->rollback_target();
    // The image read takes the rollback target as its argument, so the target has to be read
    // first.
    result.image = read_image(result.rollback_target);
    return result;
  };
  workers.start("kavo-update-check", std::move(sender), std::move(job), worker_fault<CheckMessage>);
}

void UpdatesPane::start_status_read() {
  auto [sender, receiver] = channel::make_channel<StatusMessage>();
  status_results.emplace(std::move(receiver));
  auto job = [backend = services.backend,
              read_release = services.read_release,
              read_image = services.read_image]() -> StatusMessage {
    UpdateStatusRead read;
    read.release = read_release();
    read.auto_timer = backend->automatic_updates_enabled();
    read.rollback_target = backend->rollback_target();
    read.image = read_image(read.rollback_target);
    read.schedule = backend->download_schedule();
    read.metered = backend->metered_allowed();
    // Both firmware reads are free functions and do not go through the services, so handing the
    // pane another back end leaves them unchanged.
    read.firmware_updates = os_actions::firmware::get_firmware_updates();
    read.firmware_history = os_actions::firmware::get_firmware_history();
    return read;
  };
  workers.start("kavo-update-status", std::move(sender), std::move(job), worker_error<StatusMessage>);
}

void UpdatesPane::start_firmware_refresh() {
  auto [sender, receiver] = channel::make_channel<RefreshMessage>();
  refresh_results.emplace(std::move(receiver));
  auto job = [backend = services.backend]() -> RefreshMessage {
    auto lists = backend->refresh_firmware();
    if (!lists) {
      return std::unexpected(job_error(std::move(lists.error())));
    }
    // Moves the lists out of the local result into the message instead of copying them.
    return std::move(*lists);
  };
  workers.start("kavo-firmware-refresh", std::move(sender), std::move(job), worker_fault<RefreshMessage>);
}

void UpdatesPane::start_change(UpdateOperation operation,
                               std::function<UpdateChangeResult(const UpdateServices&)> change,
                               file_writer::Writes writes) {
  // A copy, because the operation is still needed for its text and is moved into the held change
  // further down.
  changing = operation;
  request_rebuild();
  auto job = [system = services, change = std::move(change)] {
    auto result = change(system);
    // Set only once the change has returned. The result built from a worker's fault below leaves
    // this field at its default.
    result.answered = true;
    return result;
  };
  auto fault = [](WorkerFault fault) { return UpdateChangeResult{std::unexpected(std::move(fault.text))}; };
  // The text is taken from the operation here, before the operation is moved into the plan.
  const OperationId record = answering(update_operation_text(operation));
  // A change that stored a choice (the automatic updates' timer) carries it
  // to the system even through a close.
  const AtClose at_close = writes.empty() ? AtClose::stops : AtClose::finishes;
  change_held = operations->hold(
      record,
      HeldPlan<HeldUpdateChange, UpdateChangeResult>{
          std::string(SettingsSection(SettingsSection::updates).id()),
          HeldUpdateChange{std::move(operation), std::nullopt},
          std::move(writes),
          step_on_worker<UpdateChangeResult>(workers, "kavo-update-change", std::move(job), std::move(fault), at_close),
          update_change_answer,
          store_back_kept_choice});
}

} // namespace settings::panes
