/*
 * Builds the Accessibility node as a list of actions that each write one setting, and looks up the
 * bindings of the pane's controls in such a node. Constant rows describe the actions,
 * switch_action and choice_action turn a row into a spec, and the three-argument
 * accessibility_section assembles them from the document, the stored preferences and the installed
 * tools. The binding lookups search a node built the same way, so an action that is not published
 * has no binding either. Nothing is cached here: the overloads without an availability or a built
 * section probe the device on each call.
 */
#include "section_nodes/accessibility_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/control_bindings.hpp"
#include "actions/setting_actions.hpp"
#include "actions/state_values.hpp"
#include "model/accessibility/accessibility_choices.hpp"
#include "model/accessibility/assistive_tools.hpp"
#include "model/appearance/appearance_choices.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/section_nodes.hpp"

#include <array>
#include <vector>

namespace settings {
namespace {

// A row for an on/off action. The key has to be written out because it does not follow from the
// id: "pointer-crosshair" writes "a11y.cursor_crosshair".
struct Switch {
  std::string_view id;
  std::string_view label;
  std::string_view key;
};

// Published whatever tools are installed, in this order. The size is spelled out, so a tenth row
// needs the 9 raised, and a size larger than the list would publish an action with empty texts.
constexpr std::array<Switch, 9> always_switches = {{
    {"high-contrast", "Set high contrast", "a11y.high_contrast"},
    {"reduce-motion", "Set reduced motion", "a11y.reduce_motion"},
    {"large-cursor", "Set large cursor", "a11y.large_cursor"},
    {"sticky-keys", "Set sticky keys", "a11y.sticky_keys"},
    {"slow-keys", "Set slow keys", "a11y.slow_keys"},
    {"visual-alerts", "Set visual alerts", "a11y.visual_alerts"},
    {"pointer-crosshair", "Set pointer crosshair", "a11y.cursor_crosshair"},
    {"thick-text-caret", "Set thicker text cursor", "a11y.thick_text_caret"},
    {"switch-control", "Set switch control", "a11y.switch_control"},
}};
// Kept out of always_switches because it depends on available.on_screen_keyboard.
constexpr Switch on_screen_keyboard_switch = {
    "on-screen-keyboard", "Set on-screen keyboard", "a11y.on_screen_keyboard"};
constexpr Switch screen_reader_switch = {"screen-reader", "Set screen reader", "a11y.screen_reader"};

// Colour filter, switch keys and voice offer the labels the pane applies, so
// an agent cannot pick an option that silently does nothing.
struct Choice {
  // The id the binding lookups are given; the setting itself is addressed by key.
  std::string_view id;
  std::string_view label;
  std::string_view key;
  // Written by hand, while the options of the action come from the choice tables. A label changed
  // in a table has to be changed here too, or the text describes options the action does not list.
  std::string_view input_description;
};

constexpr Choice text_size = {"text-size", "Set text size", "a11y.text_size", "Small, Default, Large, Larger"};
constexpr Choice cursor_size = {
    "cursor-size", "Set cursor size", "a11y.cursor_size", "Default, Large, Larger, Largest"};
// The id is spelled "colour" and the key "color"; each is matched as text, so neither can be
// respelled alone.
constexpr Choice colour_filter = {
    "colour-filter", "Set colour filter", "a11y.color_filter", "Off, Grayscale, Inverted, Grayscale + inverted"};
constexpr Choice magnifier = {"magnifier", "Set magnifier lens", "a11y.magnifier", "Off, 2×, 3×"};
constexpr Choice switch_keys = {"switch-keys", "Set switch keys", "a11y.switch_keys", "F6 / F7, F9 / F10, 1 / 2"};
constexpr Choice switch_scan = {
    "switch-scan", "Set automatic switch scan", "a11y.switch_scan", "Manual, 1 second, 2 seconds, 3 seconds"};
// Like speech_voice, published only when a speech engine is available.
constexpr Choice speech_rate = {
    "speech-rate", "Set screen-reader speech rate", "a11y.reader_rate", "Slow, Default, Fast, Very fast"};
constexpr Choice speech_voice = {"speech-voice",
                                 "Set screen-reader voice",
                                 "a11y.reader_voice",
                                 "System voice, English (US), English (UK), German, French, Spanish"};

kavo_actions::ActionSpec switch_action(const Switch& row) {
  return bool_setting_action(row.id, row.label, row.key);
}

// Labels is a template parameter because the label lists differ in type and length; they are
// copied into one vector. The current value is the document's text at row.key, else the fallback:
// with "Large" in the document at "a11y.text_size", the action shows "Large" even if the stored
// scale maps to another label.
template <class Labels>
kavo_actions::ActionSpec choice_action(const Choice& row,
                                       const Labels& labels,
                                       const kavo_ui::StateDocument& document,
                                       std::string_view fallback) {
  return action_spec_set_setting(row.id,
                                 row.label,
                                 row.key,
                                 row.input_description,
                                 std::vector<std::string_view>(labels.begin(), labels.end()),
                                 current_text_or(document, row.key, fallback));
}

// Picks the label out of each text_size_choices entry. The array takes its length from that table,
// so a new size is offered without a change here.
std::array<std::string_view, text_size_choices.size()> text_size_labels() {
  std::array<std::string_view, text_size_choices.size()> labels{};
  for (std::size_t index = 0; index < labels.size(); ++index) {
    labels[index] = text_size_choices[index].label;
  }
  return labels;
}

} // namespace

// The two results fill AssistiveAvailability by position, keyboard first and speech engine second,
// so the order here must follow the struct.
AssistiveAvailability installed_assistive_tools() {
  return {find_on_screen_keyboard(), screen_reader_engine_available()};
}

kavo_actions::Resource accessibility_section(const kavo_ui::StateDocument& document, const SettingsPrefs& prefs) {
  return accessibility_section(document, prefs, installed_assistive_tools());
}

// Takes the availability as an argument, so the result does not depend on what this device has.
// With both tools it publishes 19 actions, with neither 15: nine switches and six choices.
kavo_actions::Resource accessibility_section(const kavo_ui::StateDocument& document,
                                             const SettingsPrefs& prefs,
                                             AssistiveAvailability available) {
  kavo_actions::Resource node = section_node(SettingsSection::accessibility);
  for (const auto& row : always_switches) {
    node.actions.push_back(switch_action(row));
  }
  if (available.on_screen_keyboard) {
    node.actions.push_back(switch_action(on_screen_keyboard_switch));
  }
  if (available.speech_engine) {
    node.actions.push_back(switch_action(screen_reader_switch));
  }
  const auto& a11y = prefs.accessibility;
  // The fallback comes from the appearance preferences, although the key is an "a11y." one; the
  // other choices fall back to the accessibility preferences.
  node.actions.push_back(
      choice_action(text_size, text_size_labels(), document, text_scale_label(prefs.appearance.text_scale)));
  node.actions.push_back(
      choice_action(cursor_size, choice_labels(cursor_size_choices), document, cursor_size_label(a11y.cursor_size)));
  node.actions.push_back(choice_action(
      colour_filter, choice_labels(color_filter_choices), document, color_filter_label(a11y.color_filter)));
  node.actions.push_back(
      choice_action(magnifier, choice_labels(magnifier_choices), document, magnifier_label(a11y.magnifier_zoom)));
  node.actions.push_back(choice_action(
      switch_keys, choice_labels(switch_key_pair_choices), document, switch_key_pair_label(a11y.switch_key_pair)));
  node.actions.push_back(
      choice_action(switch_scan, choice_labels(switch_scan_choices), document, switch_scan_label(a11y.switch_scan_ms)));
  // The same flag as for the screen reader switch, so the switch, its rate and its voice appear or
  // vanish together.
  if (available.speech_engine) {
    node.actions.push_back(choice_action(
        speech_rate, choice_labels(speech_rate_choices), document, speech_rate_label(a11y.screen_reader_rate)));
    node.actions.push_back(choice_action(speech_voice,
                                         choice_labels(screen_reader_voice_choices),
                                         document,
                                         screen_reader_voice_label(a11y.screen_reader_voice)));
  }
  return node;
}

// The current values in this node are those of default preferences, not the user's. It serves for
// finding actions by id, not for showing state.
kavo_actions::Resource accessibility_binding_section(AssistiveAvailability available) {
  const kavo_ui::StateDocument document;
  return accessibility_section(document, SettingsPrefs{}, available);
}

// Builds a whole section and probes the tools for a single lookup; a page with many controls
// should build the section once and use the overload that takes it.
std::optional<kavo_actions::ActionBinding<bool>> accessibility_toggle_binding(std::string_view action_id) {
  return accessibility_toggle_binding(accessibility_binding_section(installed_assistive_tools()), action_id);
}

std::optional<kavo_actions::ActionBinding<std::string>> accessibility_choice_binding(std::string_view action_id) {
  return accessibility_choice_binding(accessibility_binding_section(installed_assistive_tools()), action_id);
}

std::optional<kavo_actions::ActionBinding<bool>> accessibility_toggle_binding(const kavo_actions::Resource& section,
                                                                              std::string_view action_id) {
  return optional_binding<bool>(section, action_id, encode_bool_value);
}

// Differs from the toggle lookup in the value type and the encoder: encode_choice wraps a label,
// encode_bool_value a true or false.
std::optional<kavo_actions::ActionBinding<std::string>>
accessibility_choice_binding(const kavo_actions::Resource& section, std::string_view action_id) {
  return optional_binding<std::string>(section, action_id, encode_choice);
}

} // namespace settings
