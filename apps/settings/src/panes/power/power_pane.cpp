/*
 * Builds the Power page from the device's facts and the stored preferences, and links it to the
 * cells it works with. The constructor reads the profile service and settings.json; the first sync
 * then seeds the controls from what was read. Events that the page handles are remembered until
 * commit_context passes them on once. Saving replaces the whole power section with `prefs`, and
 * values_as_stored goes the other way, reloading `prefs` and `applied` from the settings.
 */
#include "panes/power/power_pane.hpp"
#include "panes/power/make_power_pane.hpp"

#include "actions/action_contexts.hpp"
#include "operations/operation_text.hpp"
#include "panes/power/power_keys.hpp"
#include "panes/power/power_profiles.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>

#include <utility>

namespace settings::panes {

std::string power_operation_text(const PowerOperation& operation) {
  return encode_power_operation(power_operation::kind, operation);
}

PowerPane::PowerPane() : PowerPane(PowerHardware::from_system()) {
}

// `applied` is not filled here; seed copies `prefs` into it, and until then it holds defaults.
PowerPane::PowerPane(PowerHardware hardware)
    : hardware(std::move(hardware)), dispatcher(os_actions::real_dispatcher()), prefs(SettingsPrefs::load().power) {
  auto read = read_power_profiles();
  profiles = std::move(read.profiles);
  profile = read.active;
  applied_profile = read.active;
  profile_message = std::move(read.message);
  // The page has no pane node of its own where the layout tree refuses one.
  pane_node_optional = true;
}

// Returns a reference to this same object, so a chain on a temporary has to be consumed within one
// expression, as make_power_pane does.
PowerPane&& PowerPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

PowerPane&& PowerPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  return std::move(*this);
}

void PowerPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  // An event that arrives already handled was taken elsewhere and must not count as a commit of
  // this page.
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> PowerPane::commit_context() {
  // Reading clears the flag, so one handled event is reported once. The page is asked for a need
  // to commit only when no event was pending.
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, power_preference_pane);
}

std::expected<file_writer::Write, std::string> PowerPane::persist_power_prefs() const {
  auto saved = save_prefs_section(
      &SettingsPrefs::power, [&](PowerPrefs& power) { power = prefs; }, saves_basis());
  if (saved) {
    return std::move(saved->write);
  }
  logging::warn(
      power_keys::log_module, "failed to persist power prefs", {{"op", "power_prefs_save"}, {"error", saved.error()}});
  return std::unexpected(saved.error());
}

std::vector<StoredValue> PowerPane::values_as_stored() {
  prefs = SettingsPrefs::load().power;
  applied = prefs;
  return stored_preferences();
}

void PowerPane::show_profile_message(std::string message) {
  if (profile_message != message) {
    profile_message = std::move(message);
    request_rebuild();
  }
}

void PowerPane::show_charge_message(std::string message) {
  charge_message = std::move(message);
  // The choice's options and placeholder follow the capability, which a cap
  // outcome may have changed even when the message reads the same.
  request_rebuild();
}

std::unique_ptr<kavo_ui::Widget> make_power_pane(const PaneCells& cells) {
  return kavo_ui::boxed(PowerPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
