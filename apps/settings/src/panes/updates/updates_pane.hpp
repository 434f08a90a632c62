#pragma once
// The Updates pane: the installed image, the staged update, device firmware,
// the update policy and the rollback state. Its controls are bound to the
// published Updates actions, so a click and an agent's request both arrive as
// an UpdateOperation through the request cell; the pane carries it out in its
// sync and publishes the outcome for the running operation only. The frame
// holds the pane's own document (`state`), the two cells and whether they are
// shared (`requests_attached`, `status_attached`).

#include "cells/settings_cells.hpp"
#include "operations/update_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/updates/updates_keys.hpp"
#include "prefs/preference_records.hpp"
#include "update_system/image_status.hpp"
#include "update_system/update_backend.hpp"
#include "workers/held_operations.hpp"

#include <channel/channel.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/state_document.hpp>
#include <os_actions/firmware.hpp>
#include <widget/widget.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace settings::panes {

// What an update check reports back.
struct UpdateCheckResult {
  OsReleaseInfo release;
  std::optional<std::string> rollback_target;
  ImageStatus image;
};

// What the pane reads of the system when it opens, in the order it reads it.
struct UpdateStatusRead {
  OsReleaseInfo release;
  std::optional<bool> auto_timer;
  std::optional<std::string> rollback_target;
  ImageStatus image;
  std::optional<std::string> schedule;
  std::optional<bool> metered;
  std::expected<std::vector<os_actions::firmware::FirmwareUpdate>, std::string> firmware_updates;
  std::expected<std::vector<os_actions::firmware::FirmwareHistoryEntry>, std::string> firmware_history;
};

// What a change made on a worker reports: the system's answer, then what was
// read back after it (only the reads the change needs).
struct UpdateChangeResult {
  explicit UpdateChangeResult(std::expected<void, std::string> changed = {}) : changed(std::move(changed)) {}

  std::expected<void, std::string> changed;
  // False when no worker ran the change: nothing was read back.
  bool answered = false;
  std::optional<bool> auto_timer;
  std::optional<std::string> schedule;
  std::optional<bool> metered;
  std::optional<std::string> rollback_target;
};

namespace install_state {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Running {
  std::string text;
  std::uint8_t percent = 0;
  bool operator==(const Running&) const = default;
};
struct Finished {
  bool restart_required = false;
  bool operator==(const Finished&) const = default;
};
} // namespace install_state

using FirmwareInstallState = std::variant<install_state::Idle, install_state::Running, install_state::Finished>;

// The callables and back end the pane and its workers share; stateless, so
// any thread may call them.
struct UpdateServices {
  std::shared_ptr<const UpdateBackend> backend;
  std::function<OsReleaseInfo()> read_release;
  std::function<ImageStatus(const std::optional<std::string>&)> read_image;
  std::function<std::string()> clock;
  std::function<std::expected<void, std::string>()> restart_command;
  // Starts installing the updates; the installer's events arrive on the
  // receiver, and the callable is called after each of them and after the
  // stream closes.
  std::function<std::expected<channel::Receiver<os_actions::firmware::FirmwareInstallEvent>, std::string>(
      const std::vector<os_actions::firmware::FirmwareUpdate>&, std::function<void()>)>
      start_firmware_install = os_actions::firmware::start_firmware_install;
};

// The production services: the system back end, the device's "/etc/os-release", the
// device's clock and the system's reboot.
UpdateServices system_update_services();

// The canonical text of an update operation.
std::string update_operation_text(const UpdateOperation& operation);

// A change of the system the window holds, and the write that stored a
// refused choice back as the system keeps it, or why it could not be.
struct HeldUpdateChange {
  UpdateOperation operation;
  // A refused automatic-updates choice: stored back as the system keeps it.
  std::optional<bool> kept_by_system;
};

// Stores back the automatic-updates choice the system kept.
PutBackWrite store_back_kept_choice(HeldUpdateChange& change);

// How a change of the system is answered, from what the system said; a
// choice it refused is stored back.
HeldOutcome update_change_answer(HeldUpdateChange& change, const StepEnd<UpdateChangeResult>& end);

class UpdatesPane final : public PaneFrame {
public:
  UpdatesPane();
  explicit UpdatesPane(UpdateServices services);

  UpdatesPane&& with_requests(DeviceLocalRequestCell cell) &&;
  UpdatesPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "UpdatesPane"; }
  // A status that could not be read speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_read_failure; }
  bool needs_redraw() const override;
  // While an installation runs its events are polled at every idle sync.
  bool needs_idle_sync() const override;
  kavo_ui::InvokeOutcome invoke_resource_operation(kavo_ui::OperationClass operation_class,
                                                   std::string_view kind,
                                                   std::string_view payload,
                                                   kavo_ui::OperationExtra extra) override;

  // The test seam: the system's status is still being read, so the page
  // shows its loading texts and requests wait.
  bool reading_status() const { return status_results.has_value(); }

private:
  // A worker that could not start has its own texts, so these carry the fault.
  using CheckMessage = std::expected<UpdateCheckResult, WorkerFault>;
  using RefreshMessage = std::expected<FirmwareLists, WorkerFault>;
  using StatusMessage = std::expected<UpdateStatusRead, std::string>;

  // The page's cards read the fields.
  friend struct UpdatesView;

  // The whole page, built from the fields.
  std::unique_ptr<kavo_ui::Widget> view() const override;
  // The rollback's review, while it is open; Escape or a click elsewhere
  // closes it, as its Cancel does.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;
  // The page's own presses, which start no operation: the review's Cancel.
  void take_page_presses(kavo_ui::StateDocument& document);

  // Writes the operation into the document as its control would.
  void write_request(kavo_ui::StateDocument& document, const UpdateOperation& operation) const;

  // Outcomes, recorded only for the operation that is running.
  void publish_update_success(const UpdateOperation& operation, std::string message) const;
  void publish_update_failure(const UpdateOperation& operation, std::string message) const;
  // Saves the members `change` sets in the stored update preferences; the
  // write, or a failure, logged and returned for the caller to report.
  std::expected<file_writer::Write, std::string> persist_prefs(const std::function<void(UpdatePrefs&)>& change) const;
  // What the automatic-updates switch shows for the applied choice: what a
  // failed save puts back.
  StoredValue automatic_value() const;
  // The preferences as settings.json holds them, after a write that failed
  // once the pane had taken a value; a timer the system reported still wins
  // over the stored choice.
  std::vector<StoredValue> values_as_stored() override;
  bool firmware_busy() const { return refreshing_firmware || install_events.has_value(); }

  // The eight handlers, run in this order.
  void handle_check(kavo_ui::StateDocument& document);
  void handle_firmware_refresh(kavo_ui::StateDocument& document);
  void handle_firmware_install(kavo_ui::StateDocument& document);
  void handle_restart(kavo_ui::StateDocument& document);
  void handle_automatic(kavo_ui::StateDocument& document);
  void handle_schedule(kavo_ui::StateDocument& document);
  void handle_metered(kavo_ui::StateDocument& document);
  void handle_rollback(kavo_ui::StateDocument& document);

  void drain_status_results(kavo_ui::StateDocument& document);
  void drain_check_results(kavo_ui::StateDocument& document);
  void drain_refresh_results();
  void drain_install_events();
  // One installer event; whether it ended the installation.
  bool take_install_event(os_actions::firmware::FirmwareInstallEvent event);
  void write_controls(kavo_ui::StateDocument& document) const;
  void seed(kavo_ui::StateDocument& document);
  void take_request(kavo_ui::StateDocument& document);
  void write_running_operation(kavo_ui::StateDocument& document);
  void run_handlers(kavo_ui::StateDocument& document);
  void start_update_check();
  void start_firmware_refresh();
  void start_status_read();
  // Runs a change of the system on a worker; its answer finishes `operation`.
  // Hands the change to the window, which runs it once `writes` landed
  // and answers it whether or not the page is still there.
  void start_change(UpdateOperation operation,
                    std::function<UpdateChangeResult(const UpdateServices&)> change,
                    file_writer::Writes writes = {});
  void drain_change_results(kavo_ui::StateDocument& document);
  // A change asked for while another runs: refused, its control put back.
  // False when `operation` is the running change itself, which waits.
  bool refuse_during_change(const UpdateOperation& operation);
  void finish_automatic(kavo_ui::StateDocument& document, bool requested, UpdateChangeResult& result);
  void finish_schedule(kavo_ui::StateDocument& document, const std::string& requested, UpdateChangeResult& result);
  void finish_metered(kavo_ui::StateDocument& document, bool requested, UpdateChangeResult& result);
  void finish_restart(UpdateChangeResult& result);
  void finish_rollback(UpdateChangeResult& result);

  std::expected<std::vector<os_actions::firmware::FirmwareUpdate>, std::string> firmware_updates;
  std::expected<std::vector<os_actions::firmware::FirmwareHistoryEntry>, std::string> firmware_history;
  std::optional<channel::Receiver<os_actions::firmware::FirmwareInstallEvent>> install_events;
  std::optional<channel::Receiver<CheckMessage>> check_results;
  std::optional<channel::Receiver<RefreshMessage>> refresh_results;
  // The system's status, read on a worker when the pane first syncs; the
  // page shows its loading texts and requests wait until it arrives.
  std::optional<channel::Receiver<StatusMessage>> status_results;
  // The change of the system running on a worker, one at a time; its
  // controls are disabled until it answers.
  std::optional<HeldHandle<HeldUpdateChange, UpdateChangeResult>> change_held;
  std::optional<UpdateOperation> changing;
  OsReleaseInfo release;
  ImageStatus image;
  UpdatePrefs prefs;
  UpdatePrefs applied_prefs;
  std::optional<std::string> schedule;
  std::optional<std::string> rollback_target;
  // Each outcome stands in the card of the control it speaks of: a restart's
  // in "Software updates", a check's and the policy switches' in "Details",
  // a rollback's in its own card.
  std::optional<std::string> software_line;
  std::optional<std::string> details_line;
  std::optional<std::string> rollback_line;
  std::optional<std::string> status_read_failure;
  // How the last firmware work went; its card shows it.
  std::optional<std::string> firmware_line;
  FirmwareInstallState install_state = install_state::Idle{};
  UpdateServices services;
  bool checking = false;
  bool refreshing_firmware = false;
  bool rollback_review_open = false;
  bool restart_requested = false;
  std::optional<bool> auto_timer;
  std::optional<bool> metered;
};

} // namespace settings::panes
