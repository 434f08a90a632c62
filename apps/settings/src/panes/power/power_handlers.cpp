// The Power pane's handlers: the profile through the dispatcher, and the idle
// timeouts and button actions saved in settings.json, or put back when they
// cannot be. Each control acts only for its own operation; a value that
// already holds ends that operation with the control's usual text.

#include "panes/frame/save_failure.hpp"
#include "panes/power/power_keys.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/power/power_profiles.hpp"

#include "actions/state_values.hpp"
#include "model/power/power_choices.hpp"
#include "text/decimal.hpp"

#include <logging/log.hpp>

#include <os_actions/battery.hpp>

#include <algorithm>
#include <array>

namespace settings::panes {
namespace {

namespace keys = power_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace power_operation;

constexpr std::string_view unsupported_profile_failure = "Power profile is not supported by this device.";
constexpr std::string_view change_running = "A change of the device's power is still being carried out.";

// A suspend timeout row: the key, its member and the operation's profile word.
struct SuspendRow {
  std::string_view key;
  std::uint32_t PowerPrefs::*member;
  std::string_view profile_word;
};

// The words must agree with those suspend_key_of knows in power_sync.cpp. They also enter the
// operation's text, so a word that differs from the request's would keep the row from being
// recognised as the running operation.
constexpr std::array<SuspendRow, 4> suspend_rows = {{
    {keys::suspend, &PowerPrefs::suspend_minutes, "default"},
    {keys::saver_suspend, &PowerPrefs::saver_suspend_minutes, "saver"},
    {keys::balanced_suspend, &PowerPrefs::balanced_suspend_minutes, "balanced"},
    {keys::performance_suspend, &PowerPrefs::performance_suspend_minutes, "performance"},
}};

std::string suspend_saved_text(std::string_view profile_word) {
  if (profile_word == "default") {
    return "Suspend timeout saved.";
  }
  return std::string(profile_word) + " suspend timeout saved.";
}

// The minutes of a recorded label of the table; none when nothing usable is recorded.
template <std::size_t N>
std::optional<std::uint32_t>
recorded_minutes(const StateDocument& document, std::string_view key, const std::array<TimeoutChoice, N>& table) {
  // A missing label and one the table lacks both give none, which apply_preference takes as
  // nothing to do.
  auto label = state_text_at(document, key);
  return label ? timeout_minutes(table, *label) : std::nullopt;
}

} // namespace

// The tests run from cheapest to final: an unknown label or the one already being set is ignored,
// a second change during a running one is refused, the applied profile ends at once, and an edit
// without its operation is undone. What is left must be a profile the device offers before a
// worker starts.
void PowerPane::apply_profile(StateDocument& document) {
  auto label = state_text_at(document, keys::profile);
  auto requested = label ? power_profile_for_label(*label) : std::nullopt;
  if (!requested || (profile_held && profile_held->change().label == *label)) {
    return;
  }
  const std::string text = power_operation_text(SetProfile{*label});
  const auto put_back = [&] {
    // A rebuild is asked for only when the key's text differed. The label put back is that of the
    // running change if there is one, else the applied one.
    if (put_state_text_if_changed(document, ObjId::root(), keys::profile, shown_profile())) {
      request_rebuild();
    }
  };
  if (profile_held) {
    put_back();
    finish_operation(text, std::unexpected(std::string(change_running)));
    return;
  }
  if (*requested == applied_profile) {
    finish_operation(text, profile_active_text(*label));
    return;
  }
  if (!is_current_operation(text)) {
    put_back();
    return;
  }
  // `profiles` is the list read as the pane was built, with the active profile included even if
  // the service did not list it.
  if (std::ranges::find(profiles, *requested) == profiles.end()) {
    put_back();
    show_profile_message(*label + " is not supported by this device.");
    finish_operation(text, std::unexpected(std::string(unsupported_profile_failure)));
    return;
  }
  start_profile_change(*requested, *label);
}

// Recorded text becomes a number that must be among the hardware's allowed caps, so "80%" is cut
// to "80", parsed to 80 and looked up. Anything else returns without a message and without
// reaching the hardware.
void PowerPane::apply_charge_limit(StateDocument& document) {
  auto recorded = state_text_at(document, keys::charge_limit);
  if (!recorded || !recorded->ends_with('%') || !hardware.charge_capability) {
    return;
  }
  // Exactly one sign: the key holds what the choice wrote, "80%".
  const auto parsed = parse_decimal<std::uint32_t>(std::string_view(*recorded).substr(0, recorded->size() - 1));
  if (!parsed) {
    return;
  }
  const std::uint32_t percent = *parsed;
  const auto& allowed = hardware.charge_capability->allowed;
  if (std::ranges::find(allowed, percent) == allowed.end()) {
    return;
  }
  // The held change will answer for this cap itself, so a repeated pass over the same value must
  // not refuse it as a second change.
  if (charge_held && charge_held->change().percent == percent) {
    return;
  }
  const std::string text = power_operation_text(SetChargeLimit{percent});
  // Unlike apply_profile, this leaves the key as it is; write_back is what returns it to the
  // current cap.
  if (charge_held) {
    finish_operation(text, std::unexpected(std::string(change_running)));
    return;
  }
  if (percent == hardware.charge_capability->current) {
    finish_operation(text, confirmed_cap_text(percent));
    return;
  }
  if (!is_current_operation(text)) {
    return;
  }
  start_charge_change(percent);
}

// Each pass hands over all rows, changed or not, and the comparison with `applied` picks out those
// with something to save. With 10 applied and 5 recorded, 5 goes into `applied` and `prefs` and is
// saved if the row's operation is the running one; if saving fails, both go back to 10.
template <class T>
void PowerPane::apply_preference(StateDocument& document,
                                 T PowerPrefs::*member,
                                 std::optional<T> recorded,
                                 const PowerOperation& operation,
                                 const std::string& success) {
  if (!recorded) {
    return;
  }
  const std::string text = power_operation_text(operation);
  if (*recorded == applied.*member) {
    finish_operation(text, success);
    return;
  }
  // An edit no operation stands behind changes neither `applied` nor `prefs`, so the next
  // write_back can show the old value again.
  if (!is_current_operation(text)) {
    return;
  }
  const T stored = applied.*member;
  applied.*member = *recorded;
  // Must come before the save, because persist_power_prefs writes `prefs` as a whole and takes no
  // value of its own.
  prefs.*member = *recorded;
  request_rebuild();
  if (auto saved = persist_power_prefs(); !saved) {
    // A value that cannot be saved would be gone at the next start.
    applied.*member = stored;
    prefs.*member = stored;
    // stored_preferences reads `applied`, so the value has to be restored first; otherwise the
    // report would carry the one that was not saved.
    report_save_failure(document, saved.error(), stored_preferences());
    finish_operation(text, std::unexpected(std::string(setting_not_saved_prefix) + saved.error()));
  } else {
    report_saved(document, *saved);
    finish_operation(text, success);
  }
}

// Each operation is rebuilt from the label in the document, not from the minutes, because a
// request is recorded by its label too and the two texts have to match. The fallbacks for a
// missing value merely fill the operation: the recorded value is none as well then, and
// apply_preference returns before using it.
void PowerPane::apply_idle_settings(StateDocument& document) {
  auto enabled = state_bool_at(document, keys::auto_suspend);
  apply_preference(document,
                   &PowerPrefs::auto_suspend,
                   enabled,
                   SetAutoSuspend{enabled.value_or(false)},
                   "Automatic suspend preference saved.");
  auto label_at = [&](std::string_view key) { return state_text_at(document, key).value_or(std::string()); };
  apply_preference(document,
                   &PowerPrefs::blank_minutes,
                   recorded_minutes(document, keys::blank, lock_and_blank_timeouts),
                   SetBlankTimeout{label_at(keys::blank)},
                   "Screen blank timeout saved.");
  apply_preference(document,
                   &PowerPrefs::lock_minutes,
                   recorded_minutes(document, keys::lock, lock_and_blank_timeouts),
                   SetLockTimeout{label_at(keys::lock)},
                   "Automatic lock timeout saved.");
  for (const auto& row : suspend_rows) {
    apply_preference(document,
                     row.member,
                     recorded_minutes(document, row.key, suspend_timeouts),
                     SetSuspendTimeout{std::string(row.profile_word), label_at(row.key)},
                     suspend_saved_text(row.profile_word));
  }
}

void PowerPane::apply_button_actions(StateDocument& document) {
  // Yields the parsed action to compare and save, and the raw label for the operation's text. A
  // label that does not parse gives none, which leaves the preference alone.
  auto recorded = [&](std::string_view key) {
    auto label = state_text_at(document, key);
    return std::pair{label ? parse_power_action(*label) : std::nullopt, label.value_or(std::string())};
  };
  auto [lid, lid_label] = recorded(keys::lid);
  apply_preference(document, &PowerPrefs::lid_close_action, lid, SetLidAction{lid_label}, "Lid-close action saved.");
  auto [power_key, power_key_label] = recorded(keys::power_key);
  apply_preference(document,
                   &PowerPrefs::power_key_action,
                   power_key,
                   SetPowerKeyAction{power_key_label},
                   "Power-key action saved.");
  auto [critical, critical_label] = recorded(keys::critical);
  apply_preference(document,
                   &PowerPrefs::critical_action,
                   critical,
                   SetCriticalAction{critical_label},
                   "Critical-battery action saved.");
}

} // namespace settings::panes
