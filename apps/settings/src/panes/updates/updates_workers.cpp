// The workers: the status read, and the check, the firmware refresh and
// installation and the changes of the system, which the window holds from
// their start to their answer.

#include "panes/updates/updates_pane.hpp"

#include "section_list/settings_section.hpp"

#include <algorithm>

namespace settings::panes {
namespace {

namespace firmware = os_actions::firmware;

constexpr std::string_view install_not_started = "Firmware upgrades could not be installed: ";
constexpr std::string_view installer_stopped = "firmware installer stopped";

// A worker that threw or never started reports its reason as an error.
template <class Message> Message worker_error(WorkerFault fault) {
  return std::unexpected(std::move(fault.text));
}

template <class Message> Message worker_fault(WorkerFault fault) {
  return std::unexpected(std::move(fault));
}

WorkerFault job_error(std::string text) {
  return WorkerFault{false, std::move(text)};
}

std::string updates_owner() {
  return std::string(SettingsSection(SettingsSection::updates).id());
}

// The installation's events until its last, each shown as progress: the
// window is woken once the page can show it.
FirmwareInstallEnd follow_installation(channel::Receiver<firmware::FirmwareInstallEvent> events,
                                       const kavo_ui::WakeCell<install_state::Running>& progress,
                                       const kavo_ui::WakeHandle& wake) {
  FirmwareInstallEnd end{std::nullopt, firmware::install_event::Failed{std::string(installer_stopped)}};
  install_state::Running shown = progress.snapshot();
  while (auto event = events.recv()) {
    if (const auto* preparing = std::get_if<firmware::install_event::Preparing>(&*event)) {
      shown = install_state::Running{"Preparing " + std::to_string(preparing->count) + " update(s)…", 0};
      progress.publish(shown);
      wake.wake();
    } else if (auto* step = std::get_if<firmware::install_event::Progress>(&*event)) {
      // The shown percentage never goes back within one installation.
      shown = install_state::Running{std::move(step->message), std::max(shown.percent, step->percent)};
      progress.publish(shown);
      wake.wake();
    } else if (const auto* finished = std::get_if<firmware::install_event::Finished>(&*event)) {
      end.last = *finished;
      end.updates = firmware::get_firmware_updates();
      end.history = firmware::get_firmware_history();
      return end;
    } else {
      end.last = std::get<firmware::install_event::Failed>(*event);
      return end;
    }
  }
  // The installer went away without a last word: the installation failed.
  return end;
}

} // namespace

std::optional<ReadFailure> update_check_failure(const StepEnd<UpdateCheckMessage>& end) {
  const std::string prefix = "Updates could not be checked: ";
  if (!end) {
    return ReadFailure{prefix + "worker stopped", "update check worker stopped"};
  }
  if (!*end && end->error().not_started) {
    return ReadFailure{prefix + "worker could not start", "update check worker could not start"};
  }
  if (!*end) {
    return ReadFailure{prefix + end->error().text, prefix + end->error().text};
  }
  return std::nullopt;
}

std::optional<ReadFailure> firmware_refresh_failure(const StepEnd<FirmwareRefreshMessage>& end) {
  const std::string prefix = "Firmware metadata could not be refreshed: ";
  if (!end) {
    return ReadFailure{prefix + std::string(refresh_worker_stopped), prefix + std::string(refresh_worker_stopped)};
  }
  if (!*end && end->error().not_started) {
    return ReadFailure{prefix + "worker could not start", "firmware refresh worker could not start"};
  }
  if (!*end) {
    return ReadFailure{prefix + end->error().text, prefix + end->error().text};
  }
  return std::nullopt;
}

std::string firmware_install_line(const FirmwareInstallEnd& end) {
  if (end.not_started) {
    return std::string(install_not_started) + *end.not_started;
  }
  if (const auto* finished = std::get_if<firmware::install_event::Finished>(&end.last)) {
    return finished->restart_required ? "Firmware installation finished. Restart to activate the update."
                                      : "Firmware installation finished successfully.";
  }
  return "Firmware installation failed: " + std::get<firmware::install_event::Failed>(end.last).message;
}

void UpdatesPane::start_update_check() {
  auto job = [backend = services.backend,
              read_release = services.read_release,
              read_image = services.read_image]() -> UpdateCheckMessage {
    if (auto applied = backend->apply_update(); !applied) {
      return std::unexpected(job_error(applied.error()));
    }
    UpdateCheckResult result;
    result.release = read_release();
    result.rollback_target = backend->rollback_target();
    result.image = read_image(result.rollback_target);
    return result;
  };
  // The time of the check is stored before it is answered, page or none.
  auto settle = [clock = services.clock](HeldCheck& check, const StepEnd<UpdateCheckMessage>& end) -> HeldOutcome {
    if (auto failure = update_check_failure(end)) {
      return std::unexpected(std::move(failure->answer));
    }
    check.checked_at = clock();
    auto saved = store_check_time(check.checked_at);
    if (!saved) {
      check.not_stored = saved.error();
      return std::unexpected(std::string(setting_not_saved_prefix) + saved.error());
    }
    check.stored = std::move(*saved);
    return std::string("update check finished");
  };
  check_held = operations->hold(answering(update_operation_text(update_operation::Check{})),
                                HeldPlan<HeldCheck, UpdateCheckMessage>{
                                    updates_owner(),
                                    {},
                                    {},
                                    step_on_worker<UpdateCheckMessage>(
                                        workers, "kavo-update-check", std::move(job), worker_fault<UpdateCheckMessage>),
                                    std::move(settle),
                                    nullptr,
                                    [](const HeldCheck& check) {
                                      return check.stored ? file_writer::Writes{*check.stored} : file_writer::Writes{};
                                    }});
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
    read.firmware_updates = os_actions::firmware::get_firmware_updates();
    read.firmware_history = os_actions::firmware::get_firmware_history();
    return read;
  };
  workers.start("kavo-update-status", std::move(sender), std::move(job), worker_error<StatusMessage>);
}

void UpdatesPane::start_firmware_refresh() {
  auto job = [backend = services.backend]() -> FirmwareRefreshMessage {
    auto lists = backend->refresh_firmware();
    if (!lists) {
      return std::unexpected(job_error(std::move(lists.error())));
    }
    return std::move(*lists);
  };
  // A read: answered with what it read.
  auto settle = [](std::monostate&, const StepEnd<FirmwareRefreshMessage>& end) -> HeldOutcome {
    if (auto failure = firmware_refresh_failure(end)) {
      return std::unexpected(std::move(failure->answer));
    }
    return std::string("firmware metadata refreshed");
  };
  refresh_held =
      operations->hold(answering(update_operation_text(update_operation::RefreshFirmware{})),
                       HeldPlan<std::monostate, FirmwareRefreshMessage>{
                           updates_owner(),
                           {},
                           {},
                           step_on_worker<FirmwareRefreshMessage>(
                               workers, "kavo-firmware-refresh", std::move(job), worker_fault<FirmwareRefreshMessage>),
                           std::move(settle)});
}

void UpdatesPane::start_firmware_install(std::vector<os_actions::firmware::FirmwareUpdate> updates) {
  HeldFirmwareInstall install;
  install.progress.publish(install_state::Running{"Preparing firmware transaction…", 0});
  auto job = [start = services.start_firmware_install,
              updates = std::move(updates),
              progress = install.progress,
              wake = workers.waker()]() -> FirmwareInstallEnd {
    auto events = start(updates, {});
    if (!events) {
      return FirmwareInstallEnd{events.error(), firmware::install_event::Failed{}};
    }
    return follow_installation(std::move(*events), progress, wake);
  };
  auto fault = [](WorkerFault fault) {
    return FirmwareInstallEnd{std::nullopt, firmware::install_event::Failed{std::move(fault.text)}};
  };
  auto settle = [](HeldFirmwareInstall&, const StepEnd<FirmwareInstallEnd>& end) -> HeldOutcome {
    const FirmwareInstallEnd ended =
        end ? *end : FirmwareInstallEnd{std::nullopt, firmware::install_event::Failed{std::string(installer_stopped)}};
    if (!ended.not_started && std::holds_alternative<firmware::install_event::Finished>(ended.last)) {
      return std::string("firmware installation finished");
    }
    return std::unexpected(firmware_install_line(ended));
  };
  install_state = install.progress.snapshot();
  install_held = operations->hold(
      answering(update_operation_text(update_operation::InstallFirmware{})),
      HeldPlan<HeldFirmwareInstall, FirmwareInstallEnd>{
          updates_owner(),
          std::move(install),
          {},
          step_on_worker<FirmwareInstallEnd>(workers, "kavo-firmware-install", std::move(job), std::move(fault)),
          std::move(settle)});
}

void UpdatesPane::start_change(UpdateOperation operation,
                               std::function<UpdateChangeResult(const UpdateServices&)> change,
                               file_writer::Writes writes) {
  changing = operation;
  request_rebuild();
  auto job = [system = services, change = std::move(change)] {
    auto result = change(system);
    result.answered = true;
    return result;
  };
  auto fault = [](WorkerFault fault) { return UpdateChangeResult{std::unexpected(std::move(fault.text))}; };
  const OperationId record = answering(update_operation_text(operation));
  // A change that stored a choice (the automatic updates' timer) carries it
  // to the system even through a close.
  const AtClose at_close = writes.empty() ? AtClose::stops : AtClose::finishes;
  change_held = operations->hold(
      record,
      HeldPlan<HeldUpdateChange, UpdateChangeResult>{
          updates_owner(),
          HeldUpdateChange{std::move(operation), std::nullopt},
          std::move(writes),
          step_on_worker<UpdateChangeResult>(workers, "kavo-update-change", std::move(job), std::move(fault), at_close),
          update_change_answer,
          store_back_kept_choice});
}

} // namespace settings::panes
