// The Power pane's sync: the first seed, the request from the cell, then the
// handlers while an operation runs, or every control put back to its applied
// value while none does.

#include "panes/power/power_keys.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/power/power_profiles.hpp"

#include "actions/state_values.hpp"
#include "model/power/power_choices.hpp"

#include <array>
#include <utility>

namespace settings::panes {
namespace {

namespace keys = power_keys;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// The suspend keys, each with the preference member it shows.
struct SuspendKey {
  std::string_view key;
  std::uint32_t PowerPrefs::*member;
};

// The handlers hold the same four pairs in suspend_rows, with the profile word added. A timeout
// missing here would be neither seeded nor written back.
constexpr std::array<SuspendKey, 4> suspend_keys = {{
    {keys::suspend, &PowerPrefs::suspend_minutes},
    {keys::saver_suspend, &PowerPrefs::saver_suspend_minutes},
    {keys::balanced_suspend, &PowerPrefs::balanced_suspend_minutes},
    {keys::performance_suspend, &PowerPrefs::performance_suspend_minutes},
}};

struct ActionKey {
  std::string_view key;
  PowerAction PowerPrefs::*member;
};

constexpr std::array<ActionKey, 3> action_keys = {{
    {keys::lid, &PowerPrefs::lid_close_action},
    {keys::power_key, &PowerPrefs::power_key_action},
    {keys::critical, &PowerPrefs::critical_action},
}};

// The key a suspend timeout's profile word records under.
std::string_view suspend_key_of(std::string_view profile_word) {
  // A word other than the first three falls through to the performance key, so a new profile word
  // needs its own branch.
  if (profile_word == "default") {
    return keys::suspend;
  }
  if (profile_word == "saver") {
    return keys::saver_suspend;
  }
  if (profile_word == "balanced") {
    return keys::balanced_suspend;
  }
  return keys::performance_suspend;
}

// The key and the value the operation's control records.
std::pair<std::string_view, ScalarValue> control_entry(const PowerOperation& operation) {
  using namespace power_operation;
  // Values are recorded in the form the control itself would write: a label, a flag or text such
  // as "80%". The handlers then treat a request and a person's choice alike. The last branch takes
  // any kind not named before it, so a new operation needs a branch above or it would be recorded
  // under the critical-battery key.
  return std::visit(
      [](const auto& op) -> std::pair<std::string_view, ScalarValue> {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, SetChargeLimit>) {
          return {keys::charge_limit, percent_text(op.percent)};
        } else if constexpr (std::is_same_v<T, SetProfile>) {
          return {keys::profile, op.profile};
        } else if constexpr (std::is_same_v<T, SetAutoSuspend>) {
          return {keys::auto_suspend, op.enabled};
        } else if constexpr (std::is_same_v<T, SetBlankTimeout>) {
          return {keys::blank, op.label};
        } else if constexpr (std::is_same_v<T, SetLockTimeout>) {
          return {keys::lock, op.label};
        } else if constexpr (std::is_same_v<T, SetSuspendTimeout>) {
          return {suspend_key_of(op.profile), op.label};
        } else if constexpr (std::is_same_v<T, SetLidAction>) {
          return {keys::lid, op.action};
        } else if constexpr (std::is_same_v<T, SetPowerKeyAction>) {
          return {keys::power_key, op.action};
        } else {
          return {keys::critical, op.action};
        }
      },
      operation);
}

} // namespace

// The order matters. The seed comes first, as it would overwrite a request's value; the request
// comes before the handlers that act on it; the content is synced last, so it sees the values they
// leave behind.
void PowerPane::sync(StateDocument& frame_document, kavo_ui::SyncContext& context) {
  StateDocument& document = working_document(frame_document);
  if (seed_pending) {
    seed(document);
  }
  take_request(document);
  // Without a status attached there is no running operation to ask about, so the handlers run on
  // each sync. With one attached and idle, a changed control is an edit without an operation and
  // is put back.
  if (!status_attached || running_operation_text()) {
    run_handlers(document);
  } else {
    write_back(document);
  }
  sync_content(document, context);
}

// Unlike other panes, the seed overwrites what the document holds: the
// stored preferences are the truth when the page opens.
void PowerPane::seed(StateDocument& document) {
  put_state_string(document, keys::profile, power_profile_label(profile));
  put_state(document, keys::auto_suspend, prefs.auto_suspend);
  put_state_string(document, keys::blank, blank_timeout_label(prefs.blank_minutes));
  put_state_string(document, keys::lock, lock_timeout_label(prefs.lock_minutes));
  for (const auto& entry : suspend_keys) {
    put_state_string(document, entry.key, suspend_timeout_label(prefs.*entry.member));
  }
  for (const auto& entry : action_keys) {
    put_state_string(document, entry.key, power_action_label(prefs.*entry.member));
  }
  if (hardware.charge_capability) {
    put_state_string(document, keys::charge_limit, percent_text(hardware.charge_capability->current));
  }
  // From here on `applied` is what the handlers compare recorded values with. Set any later, the
  // first pass would take stored values for changes.
  applied = prefs;
  seed_pending = false;
}

// Writes the request into its control's key and runs the handlers at once, without waiting for the
// check of the running operation in sync.
void PowerPane::take_request(StateDocument& document) {
  auto request = take_request_of<PowerOperation>();
  if (!request) {
    return;
  }
  auto [key, value] = control_entry(*request);
  put_state(document, key, std::move(value));
  run_handlers(document);
}

// Every handler looks at its own keys on each pass and returns where nothing differs, so no caller
// has to say which control changed.
void PowerPane::run_handlers(StateDocument& document) {
  apply_profile(document);
  apply_charge_limit(document);
  apply_idle_settings(document);
  apply_button_actions(document);
}

// Compares before writing, so a sync that finds all controls right asks for no rebuild. The charge
// cap is left alone where the hardware has no readable control.
void PowerPane::write_back(StateDocument& document) {
  const ObjId root = ObjId::root();
  bool written = put_state_text_if_changed(document, root, keys::profile, power_profile_label(applied_profile));
  for (const auto& entry : stored_preferences()) {
    auto shown = document.get(root, entry.key);
    // Null when the key is absent or holds something other than a single value; both are then
    // overwritten like a wrong value.
    const ScalarValue* scalar = shown && *shown ? (*shown)->scalar() : nullptr;
    if (scalar == nullptr || *scalar != *entry.value) {
      put_state(document, entry.key, *entry.value);
      written = true;
    }
  }
  if (hardware.charge_capability) {
    // The call stands left of `||` so that it runs even when `written` is already true; the other
    // way round, an earlier difference would skip the cap.
    written = put_state_text_if_changed(
                  document, root, keys::charge_limit, percent_text(hardware.charge_capability->current)) ||
              written;
  }
  if (written) {
    request_rebuild();
  }
}

// Built from `applied` and not from `prefs`, so callers that roll back a value must restore
// `applied` first. The profile and the charge cap are left out, as they belong to the device and
// not to settings.json.
std::vector<StoredValue> PowerPane::stored_preferences() const {
  std::vector<StoredValue> values;
  auto add = [&](std::string_view key, ScalarValue value) { values.push_back({std::string(key), std::move(value)}); };
  add(keys::auto_suspend, applied.auto_suspend);
  add(keys::blank, blank_timeout_label(applied.blank_minutes));
  add(keys::lock, lock_timeout_label(applied.lock_minutes));
  for (const auto& entry : suspend_keys) {
    add(entry.key, suspend_timeout_label(applied.*entry.member));
  }
  for (const auto& entry : action_keys) {
    add(entry.key, power_action_label(applied.*entry.member));
  }
  return values;
}

} // namespace settings::panes
