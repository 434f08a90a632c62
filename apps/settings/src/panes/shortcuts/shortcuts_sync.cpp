// The pane's sync: the first seed, the navigation switch, then each
// shortcut's handshake between its committed and edit keys.

#include "panes/shortcuts/shortcuts_pane.hpp"

#include "actions/pending_edits.hpp"
#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"

#include <kavo_ui/setting_failure.hpp>

#include <algorithm>
#include <string>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using settings_store::DesktopControlsConfig;
using settings_store::KeyChord;
using settings_store::ShortcutConfig;

// chord_refusal joins these parts. For a text X held by an action labelled L the reason reads: The
// shortcut "X" cannot be used: it is already the shortcut of L.
constexpr std::string_view chord_refused_opening = "The shortcut \"";
constexpr std::string_view chord_refused_middle = "\" cannot be used: ";
constexpr std::string_view held_by_text = "it is already the shortcut of ";

// Why a chord cannot be used, as a sentence an agent is answered with.
std::string chord_refusal(std::string_view text, std::string_view why) {
  return std::string(chord_refused_opening) + std::string(text) + std::string(chord_refused_middle) + std::string(why) +
         ".";
}

std::string_view label_of(std::uint8_t action) {
  const auto entry = std::ranges::find(shortcut_table, action, &ShortcutEntry::action);
  // The holder comes from the stored config, which may name an action the table does not list; the
  // sentence then still ends in readable words.
  return entry != shortcut_table.end() ? entry->label : std::string_view("another action");
}

} // namespace

void ShortcutPane::sync(kavo_ui::StateDocument& passed, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(passed);
  if (seed_pending) {
    seed(document);
  }
  // The recorders are built from config, so a copy from before the edits tells whether a chord
  // changed. The view reads no navigation value, and a change of the switch alone asks for no
  // rebuild.
  const auto shown = config;
  sync_navigation(document);
  for (const auto& entry : shortcut_table) {
    sync_shortcut(document, entry);
  }
  if (config != shown) {
    request_rebuild();
  }
  sync_content_and_follow_edits(document, context);
}

// The committed key, the edit key and the pane's own record get the same value, so the handshakes
// that follow in the same sync find nothing to do. An action without a chord is seeded with empty
// text, not left without a key.
void ShortcutPane::seed(kavo_ui::StateDocument& document) {
  for (const auto& entry : shortcut_table) {
    const KeyChord* chord = config.chord(entry.action);
    std::string text = chord != nullptr ? chord->display() : std::string();
    put_state_string(document, entry.key, text);
    put_state_string(document, edit_control_id(entry.key), text);
    bindings[entry.action] = std::move(text);
  }
  put_state(document, vim_mode_key, kavo_ui::ScalarValue(vim_navigation));
  put_state(document, edit_control_id(vim_mode_key), kavo_ui::ScalarValue(vim_navigation));
  seed_pending = false;
}

// The last accepted value is the reference for telling an edit from a settled switch. Both members
// change only after the save succeeded, so navigation_value still gives the old value on failure.
void ShortcutPane::sync_navigation(kavo_ui::StateDocument& document) {
  const auto navigation =
      reconcile_toggle_edit(action_host, document, ObjId::root(), vim_mode_key, vim_navigation_seen);
  if (!navigation.edited) {
    return;
  }
  auto saved = DesktopControlsConfig{.vim_navigation = navigation.value}.save(saves_basis());
  if (!saved) {
    // The switch and the committed value go back, or the next sync would
    // take the refused value for a new change and try again.
    report_save_failure(document, saved.error(), {navigation_value()});
    return;
  }
  report_saved(document, *saved);
  vim_navigation = navigation.value;
  vim_navigation_seen = navigation.value;
}

// Compares three texts: the last accepted one, the committed one and the edit. With A accepted,
// committed A and edit A is settled; committed A and edit B is a change from the recorder;
// committed C is another writer's change and is handled as such whatever the edit holds.
void ShortcutPane::sync_shortcut(kavo_ui::StateDocument& document, const ShortcutEntry& entry) {
  auto committed = state_text_at(document, entry.key);
  if (!committed) {
    return;
  }
  const std::string edit_key = edit_control_id(entry.key);
  const std::string error_key = shortcut_error_key(entry.key);
  const auto known = bindings.find(entry.action);
  if (known != bindings.end() && known->second == *committed) {
    // A missing edit key counts as no edit, so it can't clear the chord.
    const std::string edited = state_text_at(document, edit_key).value_or(*committed);
    if (edited == *committed) {
      return;
    }
    if (auto taken = apply(document, entry.action, edited); !taken) {
      put_state(document, error_key, kavo_ui::ScalarValue(true));
      // A failed apply leaves bindings alone, so this is the last accepted chord and not the
      // refused edit.
      const std::vector<StoredValue> shown = {chord_value(entry)};
      if (taken.error().save_failed) {
        report_save_failure(document, taken.error().reason, shown);
      } else {
        put_back_stored(document, shown);
      }
      return;
    }
    // The text is kept exactly as it is sent to the committed key, not in the chord's display
    // form. If the two differed, the next sync would take the pane's own change for another
    // writer's.
    bindings[entry.action] = edited;
    dispatch(document, settings_action::set_string(entry.key, edited));
    put_state(document, error_key, kavo_ui::ScalarValue(false));
    return;
  }
  // Another writer changed the committed text.
  auto taken = apply(document, entry.action, *committed);
  if (taken) {
    bindings[entry.action] = *committed;
    // The recorder must show it too, or its stale edit would be taken as a
    // new change and put the old chord back.
    put_state_string(document, edit_key, *committed);
    put_state(document, error_key, kavo_ui::ScalarValue(false));
    return;
  }
  // The writer (an agent's set-setting) is answered failed with the reason.
  if (taken.error().save_failed) {
    // An action with no accepted text has nothing to go back to; the failure is still reported,
    // with an empty list.
    std::vector<StoredValue> shown;
    if (known != bindings.end()) {
      shown.push_back(chord_value(entry));
      put_state(document, error_key, kavo_ui::ScalarValue(true));
    }
    report_save_failure(document, taken.error().reason, shown);
    return;
  }
  kavo_ui::put_setting_failure(document, taken.error().reason);
  if (known == bindings.end()) {
    return;
  }
  const std::string previous = known->second;
  put_state(document, error_key, kavo_ui::ScalarValue(true));
  if (previous.empty()) {
    // The set-setting would refuse an empty text and leave the bad one in
    // place for every later frame: the pane puts it back itself.
    put_state_string(document, entry.key, previous);
  } else {
    dispatch(document, settings_action::set_string(entry.key, previous));
  }
  // With the committed text going back as well, the edit must match it, or the next sync would
  // read the difference as a new change from the recorder.
  put_state_string(document, edit_key, previous);
}

StoredValue ShortcutPane::navigation_value() const {
  return {std::string(vim_mode_key), vim_navigation, PendingEdit::choice};
}

StoredValue ShortcutPane::chord_value(const ShortcutEntry& entry) const {
  const auto known = bindings.find(entry.action);
  return {std::string(entry.key), known != bindings.end() ? known->second : std::string(), PendingEdit::choice};
}

// Every copy the pane keeps is read again together: config feeds the recorders, while bindings and
// the seen value are what the next sync compares with.
std::vector<StoredValue> ShortcutPane::values_as_stored() {
  config = ShortcutConfig::load();
  vim_navigation = DesktopControlsConfig::load().vim_navigation;
  vim_navigation_seen = vim_navigation;
  std::vector<StoredValue> values = {navigation_value()};
  for (const auto& entry : shortcut_table) {
    const KeyChord* chord = config.chord(entry.action);
    // This must come before chord_value, which reads the text from bindings and not from config.
    bindings[entry.action] = chord != nullptr ? chord->display() : std::string();
    values.push_back(chord_value(entry));
  }
  return values;
}

std::expected<void, ShortcutPane::ChordNotTaken>
ShortcutPane::apply(kavo_ui::StateDocument& document, std::uint8_t action, std::string_view text) {
  auto chord = KeyChord::parse(text);
  if (!chord) {
    return std::unexpected(ChordNotTaken{chord_refusal(text, chord.error())});
  }
  // An action may be given the chord it already holds. If action 3 holds it, a request for action
  // 3 passes and one for action 4 is refused with the label of action 3.
  if (auto held = config.holder(*chord); held && *held != action) {
    return std::unexpected(
        ChordNotTaken{chord_refusal(text, std::string(held_by_text) + std::string(label_of(*held)))});
  }
  // The chord is set and saved on a copy that replaces config only at the end, so no early return
  // has anything to undo.
  auto changed = config;
  if (auto set = changed.set(action, std::move(*chord)); !set) {
    return std::unexpected(ChordNotTaken{chord_refusal(text, set.error())});
  }
  auto saved = changed.save(saves_basis());
  if (!saved) {
    // The flag makes sync_shortcut report a failed save instead of a refused chord; the reason is
    // the store's error, without the refusal sentence around it.
    return std::unexpected(ChordNotTaken{saved.error(), true});
  }
  report_saved(document, *saved);
  config = std::move(changed);
  return {};
}

} // namespace settings::panes
