// The Accessibility page, built again only when the values it shows change:
// the Vision, Pointer, Typing and assistive-technology cards, and what the
// settings reach. Whether the keyboard and a speech engine are installed is
// asked at each build, so one installed meanwhile shows at the next change.

#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_pane.hpp"

#include "model/accessibility/accessibility_choices.hpp"
#include "model/accessibility/assistive_tools.hpp"
#include "model/appearance/appearance_choices.hpp"
#include "rows/setting_rows.hpp"
#include "section_nodes/accessibility_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

// This text and the next stand in value rows that take the place of a switch, so those rows have
// no id and no action.
constexpr std::string_view keyboard_not_installed = "Not installed — add the signed so.kavo.osk system package";
constexpr std::string_view screen_reader_unavailable = "Unavailable — install Speech Dispatcher or eSpeak NG";
constexpr std::string_view shared_caption =
    "Vision comforts are the same settings the Appearance pane offers — changing them here or there updates one "
    "shared value. Pointer sizing, sticky keys and slow keys are applied by the compositor's input layer. Colour "
    "filters, the magnifier and pointer guides are final-scene compositor effects. Text-caret width is owned by the "
    "shared toolkit. The screen reader reloads in every Kavo app and visual alerts are rendered by shell chrome. The "
    "on-screen keyboard is a sandboxed system service: the compositor starts it on a private input-method socket and "
    "keeps its surface out of workspace tiles. Unsupported capabilities are identified explicitly instead of being "
    "stored as inert toggles.";

// Works for any table whose entries have a `label`. The labels are copied in table order, which
// becomes the order of the dropdown's options, and the dropdown owns its strings.
template <class Table> std::vector<std::string> labels_of(const Table& table) {
  std::vector<std::string> labels;
  for (const auto& entry : table) {
    labels.emplace_back(entry.label);
  }
  return labels;
}

// Builds the page's controls, each bound to the section action of its name
// when the section publishes it.
class Controls {
public:
  // The section is made once per build from the availability that view() found, and the controls
  // of that build look up their actions in it.
  explicit Controls(AssistiveAvailability available) : section(accessibility_binding_section(available)) {}

  // The toggle gets no current value here: its state is the one recorded under `id`, which the
  // pane's seed fills in when the document lacks it. That id must therefore be the same key that
  // the switch table and adopt use.
  kavo_ui::Toggle accessibility_toggle(std::string_view id, std::string_view action) const {
    kavo_ui::Toggle toggle{std::string(id), std::string(id)};
    toggle.with_id(id);
    // When the section does not publish the action, the toggle is still returned but has no action
    // attached. A misspelt action name therefore raises no error and leaves a control that records
    // nothing through the section.
    if (auto binding = accessibility_toggle_binding(section, action)) {
      toggle.on_action(std::move(*binding));
    }
    return toggle;
  }

  // Unlike the toggle, the dropdown leaves here without its id set through with_id; choice_row
  // adds that along with the placeholder. A caller that used this method directly would have to do
  // the same.
  kavo_ui::Dropdown
  accessibility_dropdown(std::vector<std::string> options, std::string_view id, std::string_view action) const {
    kavo_ui::Dropdown dropdown{std::move(options), std::string(id)};
    if (auto binding = accessibility_choice_binding(section, action)) {
      dropdown.on_action(std::move(*binding));
    }
    return dropdown;
  }

  // `id` is the document key and `action` the name in the section. They are separate strings that
  // can differ in spelling, so both have to be given.
  WidgetBox
  switch_row(std::string_view label, std::string_view description, std::string_view id, std::string_view action) const {
    return described_setting_row(label, description, boxed(accessibility_toggle(id, action)));
  }

  // The placeholder is the label of the value in the record, so the row names the current setting
  // even where no choice is recorded under its id. The labels passed by the cards come from the
  // same functions that shown_values uses, which keeps both texts equal.
  WidgetBox choice_row(std::string_view label,
                       std::vector<std::string> options,
                       std::string_view id,
                       std::string_view action,
                       std::string_view placeholder) const {
    return setting_row_fixed(
        label, boxed(accessibility_dropdown(std::move(options), id, action).with_id(id).with_placeholder(placeholder)));
  }

private:
  // Only read after construction; each lookup yields a binding that is moved into its control.
  kavo_actions::Resource section;
};

// Needs both records: the text size comes from the appearance one, the filter and the lens from
// the accessibility one. The switches need neither, as their values are read under their ids.
WidgetBox vision_card(const Controls& controls, const AppearancePrefs& appearance, const AccessibilityPrefs& prefs) {
  std::vector<WidgetBox> rows;
  rows.push_back(controls.switch_row(
      "High contrast", "Maximise contrast for low-vision comfort", a11y_keys::high_contrast, "high-contrast"));
  rows.push_back(controls.switch_row(
      "Reduce motion", "Skip animations and transitions", a11y_keys::reduce_motion, "reduce-motion"));
  // The options come from the choice table and the placeholder from the label function for the
  // stored scale. A scale between two entries is still shown by a label, which adopt later parses
  // back to a table value.
  rows.push_back(controls.choice_row("Text size",
                                     labels_of(text_size_choices),
                                     a11y_keys::text_size,
                                     "text-size",
                                     text_scale_label(appearance.text_scale)));
  // The action is spelt "colour-filter" while the key and the field say `color_filter`. The
  // section is searched by the action's spelling, so changing one side alone would leave the
  // dropdown unbound.
  rows.push_back(controls.choice_row("Colour filter",
                                     labels_of(color_filter_choices),
                                     a11y_keys::color_filter,
                                     "colour-filter",
                                     color_filter_label(prefs.color_filter)));
  rows.push_back(controls.choice_row("Magnifier lens",
                                     labels_of(magnifier_choices),
                                     a11y_keys::magnifier,
                                     "magnifier",
                                     magnifier_label(prefs.magnifier_zoom)));
  return section_card("Vision", std::move(rows));
}

// The large-cursor switch and the cursor size are two separate fields. Nothing here or in adopt
// derives one from the other, so changing one leaves the other as stored.
WidgetBox pointer_card(const Controls& controls, const AccessibilityPrefs& prefs) {
  std::vector<WidgetBox> rows;
  rows.push_back(controls.switch_row(
      "Large cursor", "Enlarge the mouse pointer so it is easy to find", a11y_keys::large_cursor, "large-cursor"));
  rows.push_back(controls.choice_row("Cursor size",
                                     labels_of(cursor_size_choices),
                                     a11y_keys::cursor_size,
                                     "cursor-size",
                                     cursor_size_label(prefs.cursor_size)));
  // The action speaks of a pointer where the key speaks of a cursor; the binding is found by the
  // first and the value by the second.
  rows.push_back(controls.switch_row("Pointer crosshair",
                                     "Draw high-contrast guide lines through the pointer",
                                     a11y_keys::cursor_crosshair,
                                     "pointer-crosshair"));
  rows.push_back(controls.switch_row("Thicker text cursor",
                                     "Use a wider insertion caret in Kavo applications",
                                     a11y_keys::thick_text_caret,
                                     "thick-text-caret"));
  return section_card("Pointer", std::move(rows));
}

// Whether the keyboard is installed is passed in and not asked again, so this card agrees with the
// section the controls were built from.
WidgetBox typing_card(const Controls& controls, const AccessibilityPrefs& prefs, bool keyboard_installed) {
  std::vector<WidgetBox> rows;
  rows.push_back(controls.switch_row("Sticky keys",
                                     "Type shortcuts one key at a time instead of holding a chord",
                                     a11y_keys::sticky_keys,
                                     "sticky-keys"));
  rows.push_back(
      controls.switch_row("Slow keys", "Ignore brief, accidental key presses", a11y_keys::slow_keys, "slow-keys"));
  // Only the row changes when the keyboard is missing. shown_values still lists its key and the
  // record keeps its field, so a stored choice survives and returns with the switch once the
  // program is there.
  if (keyboard_installed) {
    rows.push_back(controls.switch_row("On-screen keyboard",
                                       "Show the keyboard automatically for focused text fields",
                                       a11y_keys::on_screen_keyboard,
                                       "on-screen-keyboard"));
  } else {
    rows.push_back(value_row("On-screen keyboard", keyboard_not_installed));
  }
  rows.push_back(controls.switch_row("Switch control",
                                     "Translate a hardware switch pair into standard Tab and Enter actions",
                                     a11y_keys::switch_control,
                                     "switch-control"));
  // The key pair and the scan interval are offered whether or not switch control is on, so they
  // can be set before it is turned on.
  rows.push_back(controls.choice_row("Switch keys (next / activate)",
                                     labels_of(switch_key_pair_choices),
                                     a11y_keys::switch_keys,
                                     "switch-keys",
                                     switch_key_pair_label(prefs.switch_key_pair)));
  rows.push_back(controls.choice_row("Automatic scan",
                                     labels_of(switch_scan_choices),
                                     a11y_keys::switch_scan,
                                     "switch-scan",
                                     switch_scan_label(prefs.switch_scan_ms)));
  return section_card("Typing", std::move(rows));
}

// The engine's name serves as the test as well: an empty optional means that none was found, and a
// filled one also supplies the text of the engine row.
WidgetBox assistive_card(const Controls& controls,
                         const AccessibilityPrefs& prefs,
                         std::optional<std::string_view> speech_engine) {
  std::vector<WidgetBox> rows;
  // The rate and voice rows come and go with the switch, as they mean nothing without an engine.
  // Their stored values are not touched by leaving the rows out.
  if (speech_engine) {
    rows.push_back(controls.switch_row("Screen reader",
                                       "Read focused controls and live announcements aloud",
                                       a11y_keys::screen_reader,
                                       "screen-reader"));
    rows.push_back(value_row("Speech engine", *speech_engine));
    rows.push_back(controls.choice_row("Speech rate",
                                       labels_of(speech_rate_choices),
                                       a11y_keys::reader_rate,
                                       "speech-rate",
                                       speech_rate_label(prefs.screen_reader_rate)));
    rows.push_back(controls.choice_row("Voice",
                                       labels_of(screen_reader_voice_choices),
                                       a11y_keys::reader_voice,
                                       "speech-voice",
                                       screen_reader_voice_label(prefs.screen_reader_voice)));
  } else {
    rows.push_back(value_row("Screen reader", screen_reader_unavailable));
  }
  // Stands outside the engine test because visual alerts need no speech.
  rows.push_back(controls.switch_row("Visual alerts",
                                     "Flash a clear screen-edge alert when a notification arrives",
                                     a11y_keys::visual_alerts,
                                     "visual-alerts"));
  // This row and the next are fixed texts with no key, action or lookup behind them, so they read
  // the same at each build.
  rows.push_back(value_row("Application focus highlight", "Not yet available for non-Kavo applications"));
  rows.push_back(value_row("Live captions", "Unavailable — no local speech-to-text engine is installed"));
  return section_card("More assistive technology", std::move(rows));
}

} // namespace

// Reads the members and changes nothing in the pane. Both lookups are made once, ahead of the
// cards, so one build cannot show a switch whose action was left out of the section for lack of
// its program.
std::unique_ptr<kavo_ui::Widget> AccessibilityPane::view() const {
  // The view points into the `search_path` member and is used for this call only. With no path
  // set, the function gets an empty optional and falls back to its own default.
  const auto speech_engine =
      speech_engine_name(search_path ? std::optional<std::string_view>(*search_path) : std::nullopt);
  const bool keyboard_installed = find_on_screen_keyboard();
  // The two flags are matched by position, keyboard first and speech engine second. Both are
  // booleans, so swapping them would still compile and would publish the wrong actions.
  const Controls controls({keyboard_installed, speech_engine.has_value()});
  // The order in which the cards are pushed is their order on the page.
  std::vector<WidgetBox> cards;
  cards.push_back(vision_card(controls, appearance, prefs));
  cards.push_back(pointer_card(controls, prefs));
  cards.push_back(typing_card(controls, prefs, keyboard_installed));
  cards.push_back(assistive_card(controls, prefs, speech_engine));
  cards.push_back(card_box("Shared with your apps", caption_text(shared_caption)));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
