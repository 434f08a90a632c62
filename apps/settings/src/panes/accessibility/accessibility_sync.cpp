// The pane's sync: the first seed of the keys the document lacks, the
// adoption of every recorded value that differs from the records, and the
// save of both records after a change.

#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_pane.hpp"

#include "actions/state_values.hpp"
#include "model/accessibility/accessibility_choices.hpp"
#include "model/appearance/appearance_choices.hpp"
#include "prefs/settings_document.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view log_module = "settings::panes::accessibility";

using kavo_ui::ObjId;

// A read that fails counts as not absent, so the seed leaves a key alone unless the document
// plainly answers that it holds nothing.
bool is_absent(const kavo_ui::StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  return value && !value->has_value();
}

// Each switch's key and its field, in the order of the seed.
struct SwitchField {
  // A row sets exactly one of the two member pointers, the one for the record that owns the
  // switch, and leaves the other null.
  std::string_view key;
  bool AppearancePrefs::*appearance = nullptr;
  bool AccessibilityPrefs::*accessibility = nullptr;
};

// The size must match the rows: a larger number would add a row with two null pointers, which
// value_of would then follow. adopt walks this table for the accessibility rows only, so a further
// appearance switch also needs its own line there.
constexpr std::array<SwitchField, 11> switch_fields = {{
    {a11y_keys::high_contrast, &AppearancePrefs::high_contrast, nullptr},
    {a11y_keys::reduce_motion, &AppearancePrefs::reduce_motion, nullptr},
    {a11y_keys::large_cursor, nullptr, &AccessibilityPrefs::large_cursor},
    {a11y_keys::sticky_keys, nullptr, &AccessibilityPrefs::sticky_keys},
    {a11y_keys::slow_keys, nullptr, &AccessibilityPrefs::slow_keys},
    {a11y_keys::on_screen_keyboard, nullptr, &AccessibilityPrefs::on_screen_keyboard},
    {a11y_keys::visual_alerts, nullptr, &AccessibilityPrefs::visual_alerts},
    {a11y_keys::screen_reader, nullptr, &AccessibilityPrefs::screen_reader},
    {a11y_keys::cursor_crosshair, nullptr, &AccessibilityPrefs::cursor_crosshair},
    {a11y_keys::thick_text_caret, nullptr, &AccessibilityPrefs::thick_text_caret},
    {a11y_keys::switch_control, nullptr, &AccessibilityPrefs::switch_control},
}};

// Only the appearance pointer is tested; when it is null the accessibility one is used unchecked,
// which holds because each row sets one of them.
bool value_of(const SwitchField& row, const AppearancePrefs& appearance, const AccessibilityPrefs& prefs) {
  return row.appearance != nullptr ? appearance.*row.appearance : prefs.*row.accessibility;
}

// Whether a control holds another value than the one shown for the records:
// a change, not a stored value moved onto its table.
bool edited_since(const kavo_ui::StateDocument& document, const std::vector<StoredValue>& shown) {
  // `shown` has to be computed before adopt changes the records. A key that cannot be read, is
  // empty or holds no scalar counts as unedited. When a stored number lies between two table
  // entries, its label parses back to another number: adopt reports a change, yet the text under
  // the key still equals the one shown, so this answers false.
  return std::ranges::any_of(shown, [&](const StoredValue& entry) {
    auto held = document.get(ObjId::root(), entry.key);
    const kavo_ui::ScalarValue* value = held && *held ? (*held)->scalar() : nullptr;
    return value != nullptr && entry.value && *value != *entry.value;
  });
}

// Takes `value` into `field` when it differs; whether it did.
template <class T> bool take(T& field, const T& value) {
  // The early return keeps an equal value from being reported as a change, which would cost a
  // write and a rebuild on each sync.
  if (field == value) {
    return false;
  }
  field = value;
  return true;
}

} // namespace

void AccessibilityPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  // Seeding comes before adopt and happens once per pending request, so the keys it fills are read
  // back in this same sync.
  if (seed_pending) {
    seed(document);
    seed_pending = false;
  }
  // adopt writes straight into the members, so both records are copied first: the copies undo a
  // table move that must wait, and they are what save falls back on.
  const AppearancePrefs appearance_before = appearance;
  const AccessibilityPrefs prefs_before = prefs;
  const auto shown = shown_values();
  if (adopt(document)) {
    // With the flag set and no control edited, the difference is only a table move that must wait.
    // The records go back, and the next sync finds and undoes the same difference without writing.
    // A real edit passes this test and takes the pending moves along in its save.
    if (table_moves_unsaved && !edited_since(document, shown)) {
      appearance = appearance_before;
      prefs = prefs_before;
    } else {
      save(document, appearance_before, prefs_before);
      // The page shows the records: it is built again only after a change.
      request_rebuild();
    }
  }
  sync_content_and_follow_edits(document, context);
}

// Every control shows the value under its id.
void AccessibilityPane::seed(kavo_ui::StateDocument& document) const {
  for (const auto& entry : shown_values()) {
    // A value already recorded under a key wins over the stored one: it is left in place here, and
    // adopt takes it into the records later in the same sync.
    if (is_absent(document, entry.key)) {
      put_back_stored(document, {entry});
    }
  }
}

// The switches come first as booleans, then the choices as label text, the form in which their
// dropdowns hold them. Seeding, the edit test and the failure report share this list, so a control
// left out of it is missed by all three.
std::vector<StoredValue> AccessibilityPane::shown_values() const {
  std::vector<StoredValue> values;
  for (const auto& row : switch_fields) {
    values.push_back({std::string(row.key), value_of(row, appearance, prefs)});
  }
  const std::array<std::pair<std::string_view, std::string_view>, 8> labels = {{
      {a11y_keys::text_size, text_scale_label(appearance.text_scale)},
      {a11y_keys::cursor_size, cursor_size_label(prefs.cursor_size)},
      {a11y_keys::color_filter, color_filter_label(prefs.color_filter)},
      {a11y_keys::magnifier, magnifier_label(prefs.magnifier_zoom)},
      {a11y_keys::switch_keys, switch_key_pair_label(prefs.switch_key_pair)},
      {a11y_keys::switch_scan, switch_scan_label(prefs.switch_scan_ms)},
      {a11y_keys::reader_rate, speech_rate_label(prefs.screen_reader_rate)},
      {a11y_keys::reader_voice, screen_reader_voice_label(prefs.screen_reader_voice)},
  }};
  for (const auto& [key, label] : labels) {
    values.push_back({std::string(key), label});
  }
  return values;
}

bool AccessibilityPane::adopt(const kavo_ui::StateDocument& document) {
  bool adopted = false;
  auto flag = [&](std::string_view key, bool& field) {
    if (auto value = state_bool_at(document, key)) {
      // take stands on the left of the `||` so that it runs for each key. The other way round, the
      // first change would short-circuit the rest and leave later fields unadopted.
      adopted = take(field, *value) || adopted;
    }
  };
  // A strict table ignores a text it does not list; a total one maps every text.
  auto choice = [&](std::string_view key, auto& field, auto parse) {
    if (auto text = state_text_at(document, key)) {
      if (auto value = parse(*text)) {
        // The cast brings the parsed value to the field's own type, since take deduces a single
        // type from both arguments.
        adopted = take(field, static_cast<std::remove_reference_t<decltype(field)>>(*value)) || adopted;
      }
    }
  };
  // Wraps a parser that returns a plain value so that its result is an optional that is always
  // filled, which lets choice treat both kinds of table alike.
  auto total = [](auto parse) { return [parse](std::string_view text) { return std::optional(parse(text)); }; };

  flag(a11y_keys::high_contrast, appearance.high_contrast);
  flag(a11y_keys::reduce_motion, appearance.reduce_motion);
  if (auto text = state_text_at(document, a11y_keys::text_size)) {
    // The scale is a floating-point number, so a difference up to double's epsilon, about 2.2e-16,
    // counts as equal. A record of 1.0 and a label parsed as 1.25 differ by 0.25 and are adopted.
    if (auto scale = parse_text_scale_label(*text);
        scale && std::fabs(*scale - appearance.text_scale) > std::numeric_limits<double>::epsilon()) {
      appearance.text_scale = *scale;
      adopted = true;
    }
  }
  for (const auto& row : switch_fields) {
    // Rows with a null pointer here are the two appearance switches, already taken above.
    if (row.accessibility != nullptr) {
      flag(row.key, prefs.*row.accessibility);
    }
  }
  choice(a11y_keys::switch_keys, prefs.switch_key_pair, parse_switch_key_pair_label);
  choice(a11y_keys::switch_scan, prefs.switch_scan_ms, total(parse_switch_scan_label));
  choice(a11y_keys::color_filter, prefs.color_filter, parse_color_filter_label);
  choice(a11y_keys::magnifier, prefs.magnifier_zoom, total(parse_magnifier_label));
  choice(a11y_keys::reader_rate, prefs.screen_reader_rate, total(parse_speech_rate_label));
  choice(a11y_keys::reader_voice, prefs.screen_reader_voice, parse_screen_reader_voice_label);
  choice(a11y_keys::cursor_size, prefs.cursor_size, parse_cursor_size_label);
  return adopted;
}

// Replaces the members with what settings.json holds now and drops what they held before. Setting
// the flag keeps the next sync from writing table moves merely because the file was read again.
std::vector<StoredValue> AccessibilityPane::values_as_stored() {
  const SettingsPrefs document = SettingsPrefs::load();
  appearance = document.appearance;
  prefs = document.accessibility;
  table_moves_unsaved = true;
  return shown_values();
}

void AccessibilityPane::save(kavo_ui::StateDocument& state,
                             const AppearancePrefs& appearance_stored,
                             const AccessibilityPrefs& prefs_stored) {
  constexpr std::string_view sections[] = {prefs_section_key<AppearancePrefs>(),
                                           prefs_section_key<AccessibilityPrefs>()};
  // The callback sets the two named sections in the document it is handed and always succeeds, so
  // a failure reported here comes from the loading or writing around it.
  auto saved = save_prefs_sections(
      sections,
      [this](SettingsPrefs& document) -> std::expected<void, std::string> {
        document.appearance = appearance;
        document.accessibility = prefs;
        return {};
      },
      saves_basis());
  if (!saved) {
    logging::warn(
        log_module, "failed to persist accessibility prefs", {{"op", "accessibility_save"}, {"error", saved.error()}});
    // The members go back before shown_values is called, so the failure report carries the stored
    // values and not the ones that could not be written.
    appearance = appearance_stored;
    prefs = prefs_stored;
    table_moves_unsaved = true;
    report_save_failure(state, saved.error(), shown_values());
    return;
  }
  report_saved(state, *saved);
  // Cleared only after a successful write; from here on a table move may again be saved without an
  // edit.
  table_moves_unsaved = false;
}

} // namespace settings::panes
