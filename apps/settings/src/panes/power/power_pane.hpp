#pragma once
// The Power pane: the battery with its charge history and hardware charge
// cap, the other power devices, the power profile, set through the
// dispatcher, and the idle timeouts and the lid, power-key and
// critical-battery actions, kept in settings.json for the compositor's power
// layer. A request from the runner
// is written into the controls as the person's own choice would be; each
// control acts only for the power operation the status runs, and any other
// edit shows the applied value again.

#include "operations/power_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/power/power_battery.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_actions/action_context.hpp>
#include <kavo_ui/state_document.hpp>
#include <os_actions/dispatcher.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

class PowerPane final : public PaneFrame {
public:
  // Reads the battery, the profile service and the stored preferences once.
  PowerPane();
  // A page over these battery facts instead of the device's.
  explicit PowerPane(PowerHardware hardware);

  PowerPane&& with_requests(DeviceLocalRequestCell cell) &&;
  PowerPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "PowerPane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;
  std::unique_ptr<kavo_ui::Widget> profile_card() const;
  std::unique_ptr<kavo_ui::Widget> power_saving_card() const;
  std::unique_ptr<kavo_ui::Widget> behaviour_card() const;

  void seed(kavo_ui::StateDocument& document);
  void take_request(kavo_ui::StateDocument& document);
  void run_handlers(kavo_ui::StateDocument& document);
  // Every control back to its applied value; a change marks the page.
  void write_back(kavo_ui::StateDocument& document);

  void apply_profile(kavo_ui::StateDocument& document);
  void apply_charge_limit(kavo_ui::StateDocument& document);
  void apply_idle_settings(kavo_ui::StateDocument& document);
  void apply_button_actions(kavo_ui::StateDocument& document);
  // One preference row: the recorded value (none: nothing recorded) taken
  // into `applied` and `prefs` and saved, for the row's operation.
  template <class T>
  void apply_preference(kavo_ui::StateDocument& document,
                        T PowerPrefs::*member,
                        std::optional<T> recorded,
                        const PowerOperation& operation,
                        const std::string& success);
  // Saves `prefs`; the write, or the error when it could not be saved.
  std::expected<file_writer::Write, std::string> persist_power_prefs() const;
  // Every preference control's value as `applied` holds it.
  std::vector<StoredValue> stored_preferences() const;
  // `prefs` and `applied` as settings.json holds them, after a write that
  // failed once the pane had taken its value; their controls' values.
  std::vector<StoredValue> values_as_stored() override;
  void show_profile_message(std::string message);
  void show_charge_message(std::string message);

  PowerHardware hardware;
  std::optional<std::string> charge_message;
  std::vector<os_actions::PowerProfile> profiles;
  std::optional<std::string> profile_message;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher;
  PowerPrefs prefs;
  PowerPrefs applied;
  os_actions::PowerProfile profile = os_actions::PowerProfile::balanced;
  os_actions::PowerProfile applied_profile = os_actions::PowerProfile::balanced;
  bool commit_pending = false;
};

// The canonical text of a power operation, as the status runs it.
std::string power_operation_text(const PowerOperation& operation);

} // namespace settings::panes
