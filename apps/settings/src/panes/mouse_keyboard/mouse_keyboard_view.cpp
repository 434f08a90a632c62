// The page of the Mouse & Keyboard pane, rebuilt whole from the pane's fields
// when they change. Input controls are bound to the section's published
// actions; the two text-assistance switches to its setting actions.

#include "panes/mouse_keyboard/input_sources_card.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_controls.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "input_sources/input_choices.hpp"
#include "prefs/settings_document.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/mouse_keyboard_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <widget/wake_cell.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace settings::panes {
namespace {

// What the page shows: the pane's record, the installed layouts, the two
// text-assistance switches and the line of a switch that was not saved.
struct ShownInput {
  // The record, the layouts and the status line are references into the pane, so this must not
  // outlive the call to `view` that fills it.
  const InputPrefs& prefs;
  const std::vector<KeyboardLayoutOption>& layouts;
  bool check_spelling_seen = true;
  bool auto_correct_seen = true;
  // Empty when there is no line to show.
  const std::optional<std::string>& status_line;
};

using kavo_actions::Resource;

constexpr std::string_view repeat_off = "Repeat is off — move the slider to turn it on";
constexpr std::string_view repeat_default = "Faster repeat starts sooner";
// The repeat rates the slider spans, in keys per second.
constexpr double slowest_rate = 10.0;
// With the slowest rate of 10 this puts the right end of the slider at 50 keys per second.
constexpr double rate_span = 40.0;

// The slider's place and the text beside it, worked out together so that they agree.
struct KeyRepeat {
  double position = 0.0;
  std::string description;
};

// Maps the stored rate onto the slider. A rate of 30 gives (30 - 10) / 40 = 0.5; a rate of 5 is
// held at 0, and 60 would give 1.25 and is held at 1.
KeyRepeat key_repeat(const InputPrefs& prefs) {
  // Delay and rate count only as a pair. With either one missing, the position comes from the
  // record's `key_repeat` and the text names no numbers.
  if (!prefs.key_repeat_delay_ms || !prefs.key_repeat_rate_hz) {
    return {prefs.key_repeat, std::string(repeat_default)};
  }
  const std::uint32_t rate = *prefs.key_repeat_rate_hz;
  // The rate is unsigned, so it becomes a double before the subtraction; otherwise a rate below 10
  // would wrap round to a huge number and land at the right end.
  const double position = std::min(1.0, std::max(static_cast<double>(rate) - slowest_rate, 0.0) / rate_span);
  // Rates from 0 to 10 share position 0, so the text is what tells repeat that is off from repeat
  // that is merely slow.
  if (rate == 0) {
    return {position, std::string(repeat_off)};
  }
  return {position,
          std::to_string(rate) + " keys per second · starts after " + std::to_string(*prefs.key_repeat_delay_ms) +
              " ms"};
}

// Keeps the order of the choices, so the dropdown lists them as the table does.
std::vector<std::string> choice_labels(std::span<const InputChoice> choices) {
  std::vector<std::string> labels;
  for (const auto& choice : choices) {
    labels.emplace_back(choice.label);
  }
  return labels;
}

// The label of the choice that stores the value; the first choice for any
// value no choice stores.
std::string stored_choice_label(std::span<const InputChoice> choices, const std::optional<std::string>& value) {
  // A match needs text on both sides: an unset value, or a choice that stores nothing, matches
  // nothing and leads to the first choice. The list must therefore hold at least one choice, as
  // `front` on an empty span is undefined.
  const auto found = std::ranges::find_if(
      choices, [&value](const InputChoice& choice) { return value && choice.stored && *choice.stored == *value; });
  return std::string(found == choices.end() ? choices.front().label : found->label);
}

// A source whose code no installed layout has is not among the published
// choices; when none is installed there is no action to bind to.
WidgetBox active_source_dropdown(const ShownInput& pane, const Resource& section) {
  auto choices = active_source_labels(pane.prefs, pane.layouts, UninstalledSources::show_code);
  const auto initial = keyboard_layout_label(pane.layouts, pane.prefs.keyboard_layout);
  // Asked before binding because `input_dropdown` stops the program when the action is missing.
  // Here that is an expected case, so the dropdown is built by hand with the same id and label but
  // no action.
  if (section.find_action("active-source") == nullptr) {
    return kavo_ui::boxed(kavo_ui::Dropdown::from_state(std::move(choices), kavo_ui::local_state(initial))
                              .with_id("input.layout")
                              .with_placeholder(initial));
  }
  return input_dropdown(section, "active-source", "input.layout", std::move(choices), initial, initial);
}

WidgetBox keyboard_card(const ShownInput& pane, const Resource& section) {
  // Computed once for both the description and the slider position below.
  const auto repeat = key_repeat(pane.prefs);
  // Serves as the starting label and as the placeholder; it comes from the same table as the
  // choices, so it is one of them.
  const auto compose = stored_choice_label(compose_key_choices, pane.prefs.compose_key);
  std::vector<WidgetBox> rows;
  rows.push_back(setting_row_fixed("Active input source", active_source_dropdown(pane, section)));
  rows.push_back(described_setting_row("Key repeat speed",
                                       repeat.description,
                                       input_slider(section, "key-repeat", "input.key_repeat", repeat.position)));
  rows.push_back(caption_text("Changes apply to this user session through the compositor. With multiple sources, "
                              "Alt+Shift switches temporarily; Super+Space remains global search."));
  rows.push_back(setting_row_fixed(
      "Compose key",
      input_dropdown(
          section, "compose-key", "input.compose_key", choice_labels(compose_key_choices), compose, compose)));
  return card_box("Keyboard", section_box(std::move(rows)));
}

// The two toggles use their state document keys as widget ids, the same keys under which `sync`
// looks for new values. The status line sits on this card because these are the switches the pane
// saves itself.
WidgetBox spell_checker_card(const ShownInput& pane, const Resource& section) {
  std::vector<WidgetBox> rows;
  rows.push_back(
      described_setting_row("Check spelling while typing",
                            "Underline possible misspellings in natural-language fields",
                            input_toggle(section, "spell-checking", check_spelling_key, pane.check_spelling_seen)));
  rows.push_back(
      described_setting_row("Auto-correct obvious misspellings",
                            "Apply only high-confidence corrections after Space, punctuation, or Enter",
                            input_toggle(section, "auto-correct", auto_correct_key, pane.auto_correct_seen)));
  rows.push_back(caption_text("Press Backspace immediately to restore the original word. Passwords are always "
                              "excluded; other structured fields require an app to opt in."));
  return card_with_line("Spell checker", pane.status_line, section_box(std::move(rows)));
}

// One row of a switch table: its texts, the section action it triggers, its widget id and how to
// read its value.
struct PointerSwitch {
  std::string_view label;
  std::string_view description;
  std::string_view action;
  std::string_view id;
  // A plain function pointer, so the entries' lambdas must capture nothing. It is called for each
  // row without a null check.
  bool (*value)(const InputPrefs&);
};

// Rows appear in this order. The two scrolling switches prefer their device's own value and fall
// back to the shared `natural_scroll`: with that true and the touchpad's unset, the touchpad
// switch is on, while a stored false for the touchpad turns it off. The array size has to match
// the entries, since a missing one would still compile and leave a null `value` to be called.
constexpr std::array<PointerSwitch, 6> pointer_switches{{
    {"Touchpad natural scrolling",
     "Content tracks finger movement",
     "touchpad-natural-scroll",
     "input.touchpad_natural_scroll",
     [](const InputPrefs& p) { return p.touchpad_natural_scroll.value_or(p.natural_scroll); }},
    {"Mouse natural scrolling",
     "Content moves in the wheel direction",
     "mouse-natural-scroll",
     "input.mouse_natural_scroll",
     [](const InputPrefs& p) { return p.mouse_natural_scroll.value_or(p.natural_scroll); }},
    {"Tap to click",
     "Tap the touchpad to register a click",
     "tap-to-click",
     "input.tap_click",
     [](const InputPrefs& p) { return p.tap_to_click; }},
    {"Tap-and-drag",
     "Hold after a tap, then move to drag",
     "tap-drag",
     "input.tap_drag",
     [](const InputPrefs& p) { return p.tap_drag; }},
    {"Disable while typing",
     "Prevents accidental palm input",
     "disable-while-typing",
     "input.disable_while_typing",
     [](const InputPrefs& p) { return p.disable_while_typing; }},
    {"Touchpad gestures",
     "Three-finger navigation; app gestures still receive other gestures",
     "touchpad-gestures",
     "input.touchpad_gestures",
     [](const InputPrefs& p) { return p.touchpad_gestures; }},
}};

// Reads the value at build time; the toggle gets a plain bool and keeps no tie to the record.
WidgetBox described_switch(const Resource& section, const PointerSwitch& row, const InputPrefs& prefs) {
  return described_setting_row(row.label, row.description, input_toggle(section, row.action, row.id, row.value(prefs)));
}

WidgetBox pointer_card(const InputPrefs& prefs, const Resource& section) {
  std::vector<WidgetBox> rows;
  // Each device's speed falls back to the shared `pointer_speed` while it has none of its own, so
  // an older record with a single speed shows the same position on both sliders.
  rows.push_back(setting_row("Touchpad speed",
                             input_slider(section,
                                          "touchpad-speed",
                                          "input.touchpad_pointer_speed",
                                          prefs.touchpad_pointer_speed.value_or(prefs.pointer_speed))));
  rows.push_back(setting_row("Mouse speed",
                             input_slider(section,
                                          "mouse-speed",
                                          "input.mouse_pointer_speed",
                                          prefs.mouse_pointer_speed.value_or(prefs.pointer_speed))));
  for (const auto& row : pointer_switches) {
    rows.push_back(described_switch(section, row, prefs));
  }
  return card_box("Pointer", section_box(std::move(rows)));
}

// These values have no per-device form, so they are read straight from the record. The size must
// match the entries here too.
constexpr std::array<PointerSwitch, 2> button_switches{{
    {"Left-handed",
     "Swap primary and secondary buttons",
     "left-handed",
     "input.left_handed",
     [](const InputPrefs& p) { return p.left_handed; }},
    {"Middle-button emulation",
     "Press left and right together for middle-click",
     "middle-emulation",
     "input.middle_emulation",
     [](const InputPrefs& p) { return p.middle_emulation; }},
}};

WidgetBox buttons_card(const InputPrefs& prefs, const Resource& section) {
  // Only the exact stored text "flat" is flat; anything else reads as adaptive.
  const std::optional<std::string> profile = prefs.accel_profile;
  // The label is looked up in the same table that fills the dropdown, so the selected text is one
  // of its choices.
  const auto acceleration = stored_choice_label(acceleration_profile_choices, profile);
  std::vector<WidgetBox> rows;
  for (const auto& row : button_switches) {
    rows.push_back(described_switch(section, row, prefs));
  }
  rows.push_back(setting_row_fixed("Acceleration",
                                   input_dropdown(section,
                                                  "acceleration-profile",
                                                  "input.accel_profile",
                                                  choice_labels(acceleration_profile_choices),
                                                  acceleration,
                                                  acceleration)));
  return card_box("Buttons & acceleration", section_box(std::move(rows)));
}

WidgetBox pen_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("Absolute pen and tablet mapping follows the selected display connector. Controls appear "
                              "only when a tablet is attached; pressure curves and button mappings are stored per "
                              "device."));
  return card_box("Pen & tablet", section_box(std::move(rows)));
}

// The section the controls bind to, as the tree publishes it for what the
// page shows: the switches' setting actions turn the shown value around.
Resource bound_section(const ShownInput& pane) {
  // A scratch document for this one call: `view` is handed no state document, so the switch values
  // the pane last saw are written into one under the keys the section uses. The values must be in
  // before the section is made from it.
  kavo_ui::StateDocument document;
  (void)document.put(kavo_ui::ObjId::root(), check_spelling_key, pane.check_spelling_seen);
  (void)document.put(kavo_ui::ObjId::root(), auto_correct_key, pane.auto_correct_seen);
  // Only the input part is filled from the pane; the other parts keep their defaults.
  SettingsPrefs shown;
  shown.input = pane.prefs;
  return mouse_keyboard_section(document, shown, pane.layouts);
}

} // namespace

std::unique_ptr<kavo_ui::Widget> MouseKeyboardPane::view() const {
  // Both switches show the seen values, not the loaded ones, so a page rebuilt after a save shows
  // the new state.
  const ShownInput shown{prefs, layouts, check_spelling_seen, auto_correct_seen, status_line};
  // Made once, before the cards, because building a control looks up its action at once. Sharing
  // one section keeps the bindings of the different cards in line with the same shown values.
  const auto section = bound_section(shown);
  // The cards appear on the page in the order they are pushed.
  std::vector<WidgetBox> cards;
  cards.push_back(keyboard_card(shown, section));
  cards.push_back(spell_checker_card(shown, section));
  cards.push_back(input_sources_card(prefs, layouts, section));
  cards.push_back(pointer_card(prefs, section));
  cards.push_back(buttons_card(prefs, section));
  cards.push_back(pen_card());
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
