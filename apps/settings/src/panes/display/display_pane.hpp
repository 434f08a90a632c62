#pragma once
// The Displays pane: the outputs the display probe reports, the brightness
// set through the dispatcher on a worker, and the display preferences
// (automatic brightness, Night Light and its warmth, the desktop scale) kept
// in settings.json. The gated controls (brightness, automatic brightness,
// scale and the per-output values) act only for the display operation the
// runner is running; Night Light and its warmth act on every recorded
// change. The brightness and the compositor's calls (Apply, Keep, Revert)
// are handed over to the program, which answers them whatever becomes of
// the page; what is staged is kept with the window, not with the page.

#include "model/display/display_output.hpp"
#include "model/display/staged_display.hpp"
#include "operations/display_operation.hpp"
#include "panes/display/display_transaction_card.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"

#include <channel/channel.hpp>
#include <kavo_ui/instant.hpp>
#include <os_actions/dispatcher.hpp>
#include <settings_store/display_config.hpp>
#include <settings_store/display_transaction.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::panes {

// The probe's one message: the backlight level (0 to 1) and whether the
// device has an ambient-light sensor.
struct ProbeResult {
  float brightness = 0.5F;
  bool has_sensor = false;
};

// A brightness worker's answer: the applied level (0 to 1), or why the
// level stayed (the dispatcher's error, or no worker).
using BrightnessAnswer = std::expected<float, WorkerFault>;

// A brightness change the program holds: the level shown before it and the
// one asked for.
struct BrightnessChange {
  float previous = 0.5F;
  float requested = 0.5F;
};
using HeldBrightness = HeldHandle<BrightnessChange, BrightnessAnswer>;

// A call to the compositor the program holds: Apply with the configuration
// it hands over, Keep or Revert of the transaction on test.
enum class TransactionCall { apply, keep, revert };
struct TransactionChange {
  TransactionCall call = TransactionCall::apply;
  std::optional<settings_store::hardware::DisplayConfig> plan;
};

// What a call found and did: the transaction it answered (a Keep or Revert
// that looked and found none has none), the call's own result, the
// transaction an Apply asked for, and where the compositor took it.
struct TransactionEnd {
  bool looked = false;
  std::optional<settings_store::hardware::DisplayTransaction> before;
  std::expected<void, std::string> call;
  std::uint64_t requested = 0;
  std::optional<settings_store::hardware::DisplayTransaction> after;
};
using HeldTransaction = HeldHandle<TransactionChange, TransactionEnd>;

// A look at the display snapshot on a worker (bringing the file up to date
// writes it): its modification time, when it has one; not looked when the
// worker could not run.
struct SnapshotLook {
  bool looked = false;
  std::optional<std::filesystem::file_time_type> modified;
};

// The handler that carries a display operation out; an outcome ends only an
// operation of its own handler.
enum class DisplayHandler { brightness, auto_brightness, night_light, warmth, scale, staging, transaction };

DisplayHandler display_handler_of(const DisplayOperation& operation);

class DisplayPane final : public PaneFrame {
public:
  DisplayPane();

  DisplayPane&& with_requests(DeviceLocalRequestCell cell) &&;
  DisplayPane&& with_status(std::shared_ptr<HeldOperations> records) &&;
  // What is staged lives with the window: a new page shows it.
  DisplayPane&& with_staging(std::shared_ptr<StagedDisplay> kept) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "DisplayPane"; }
  // While the transaction moves on its own, or a brightness change or a call
  // to the compositor runs.
  bool needs_idle_sync() const override;

  // The test seam: the display probe has not reported yet.
  bool probing() const { return seed_pending || probe_results.has_value(); }
  // The test seam: the configuration waiting for Apply.
  const std::optional<settings_store::hardware::DisplayConfig>& staged_configuration() const { return staging->staged; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Writes the operation into the controls as they would record it, after
  // putting every gated control back to its live value.
  void apply_operation(kavo_ui::StateDocument& document, const DisplayOperation& operation) const;
  // The display operation the status runs, read back from its text.
  std::optional<DisplayOperation> running_operation() const;
  // The running display operation records its value under this key.
  bool running_operation_sets(std::string_view key) const;
  // Publishes the outcome when the running display operation is one the
  // handler carries out; otherwise drops it.
  void finish_operation(DisplayHandler handler, OperationResult outcome) const;
  // The record a change handed over for the handler answers: the running
  // display operation's when the handler carries it out, else none.
  OperationId record_of(DisplayHandler handler) const;

  // Handlers, each on the document's root map.
  void set_brightness(kavo_ui::StateDocument& document);
  // Hands the change over: the level (0 to 100) goes to a worker.
  void hold_brightness_change(BrightnessChange change);
  // A change that ended shows its level, or the one before it again.
  void take_brightness_end(kavo_ui::StateDocument& document);
  // What the slider shows: the level being set, else the applied one.
  float brightness_on_slider() const;
  void apply_preferences(kavo_ui::StateDocument& document, bool gated);
  // Reads the per-output controls into a configuration and stages it when
  // it is valid.
  void stage_output_change(kavo_ui::StateDocument& document);
  bool read_output_controls(const kavo_ui::StateDocument& document,
                            std::size_t index,
                            settings_store::hardware::DisplayConfig& working,
                            bool& unplaced) const;
  bool normalise_primary(kavo_ui::StateDocument& document, settings_store::hardware::DisplayConfig& working) const;
  bool share_mirror_modes(settings_store::hardware::DisplayConfig& working) const;
  // Apply, Keep and Revert: the calls to the compositor.
  void handle_transaction(kavo_ui::StateDocument& document);
  void request_transaction();
  // Hands the call over; the page shows it running, then where the
  // transaction went.
  void hold_transaction_call(TransactionCall call, std::optional<settings_store::hardware::DisplayConfig> plan);
  void take_transaction_end();
  // Follows the stored transaction: the card, the countdown and the outcome
  // of the operation that moved it.
  void poll_transaction(kavo_ui::StateDocument& document, std::uint64_t now_ms);
  void show_countdown(std::uint64_t countdown);
  // A step of the transaction changed the outputs' modes: the page built for
  // the step shows them, so the snapshot watch has nothing left to rebuild.
  void take_snapshot_of_step();
  // The safety test ended: the committed configuration is read again, and
  // what was staged beyond the tested layout stays staged.
  void take_test_end();
  // What the per-output controls show: the staged configuration, else the
  // committed one.
  const settings_store::hardware::DisplayConfig& shown_config() const;
  // What the outputs show now: the configuration on its safety test, else
  // the committed one.
  const settings_store::hardware::DisplayConfig& active_config() const;
  // The configuration with an entry for every probed output, as the
  // controls show it.
  settings_store::hardware::DisplayConfig
  with_every_output(settings_store::hardware::DisplayConfig configuration) const;
  // Once the safety test ended: the values changed since Apply, on the
  // committed configuration, when they make a valid change of it.
  std::optional<settings_store::hardware::DisplayConfig> edits_after_test() const;
  // Writes the configuration's per-output values into the controls.
  void output_config_values(kavo_ui::StateDocument& document,
                            const settings_store::hardware::DisplayConfig& config) const;

  std::optional<channel::Receiver<ProbeResult>> probe_results;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher;
  // The brightness change on its way, this page's or taken over.
  std::optional<HeldBrightness> brightness_change;
  // The call to the compositor on its way, this page's or taken over.
  std::optional<HeldTransaction> transaction_step;
  float live_brightness = 0.5F;
  float shown_brightness = 0.5F;
  bool has_ambient_light_sensor = false;
  std::vector<DisplayOutput> outputs;
  settings_store::hardware::DisplayConfig config;
  // What is staged and on test; the window's once attached.
  std::shared_ptr<StagedDisplay> staging = std::make_shared<StagedDisplay>();
  DisplayPrefs prefs;
  DisplayPrefs applied_prefs;
  // The frame clock's time of the last look at the snapshot; none until the
  // first sync, which stands for the construction.
  std::optional<kavo_ui::Instant> last_snapshot_check;
  std::optional<std::filesystem::file_time_type> snapshot_mtime;
  // The look running on a worker, and whether its answer only tells the
  // time of outputs the page already shows (unless they changed since).
  std::optional<channel::Receiver<SnapshotLook>> snapshot_look;
  bool snapshot_baseline = false;
  bool refresh_pending = true;
  // The last (state, id) of the transaction seen; the stored one at first.
  std::optional<std::pair<std::uint8_t, std::uint64_t>> last_transaction;
  std::optional<settings_store::hardware::DisplayTransaction> transaction;
  std::uint64_t shown_countdown = 0;
  // What the waiting card's line says; it changes every second without the
  // page being built again.
  CountdownLine countdown_line = std::make_shared<kavo_ui::LocalStateInner<std::string>>(keep_prompt_text(0));

  void watch_snapshot(kavo_ui::Instant now);
  // Starts a look at the snapshot unless one runs; with `baseline`, the
  // answer only notes the time when the outputs shown are still current.
  void look_at_snapshot(bool baseline);
  void take_snapshot_look();
  void refresh(kavo_ui::StateDocument& document);
  void take_request(kavo_ui::StateDocument& document);
  void restore_gated_controls(kavo_ui::StateDocument& document) const;
  void run_handlers(kavo_ui::StateDocument& document, bool gated);
  void start_probe();
  void take_probe_result(kavo_ui::StateDocument& document);
  void save_automatic_brightness(kavo_ui::StateDocument& document);
  void save_night_light(kavo_ui::StateDocument& document);
  void save_warmth(kavo_ui::StateDocument& document);
  void save_scale(kavo_ui::StateDocument& document);
  // The preferences' controls as settings.json holds them, after a write
  // that failed once the pane had taken its value.
  std::vector<StoredValue> values_as_stored() override;
  void publish(const std::string& operation_text, OperationResult outcome) const;
};

// The probed outputs in display order; none when the snapshot cannot be read.
std::vector<DisplayOutput> load_display_outputs();

// "display.output.{connector}.{field}".
std::string display_output_key(std::string_view connector, std::string_view field);

// The configuration entry an output gets when its configuration has none:
// enabled, primary only at index 0, at (1920 × index, 0).
settings_store::hardware::OutputConfig display_output_entry_or_default(std::size_t index);

// The whole seconds left until the deadline of a transaction that waits for
// its answer, rounded up; 0 without one, once it has passed, or once the
// transaction was answered.
std::uint64_t display_countdown(const std::optional<settings_store::hardware::DisplayTransaction>& transaction,
                                std::uint64_t now_ms);

// The id of the section whose pages show the changes the pane hands over.
std::string displays_section_id();

// The modification time of the display snapshot file, when it has one,
// after bringing the file up to date: it may write the file.
std::optional<std::filesystem::file_time_type> snapshot_modification_time();

} // namespace settings::panes
