/*
 * Builds the Appearance node by starting from the bare section node and pushing five set-setting
 * actions onto it. Each action pairs a short id with a dotted settings key, and the same key is
 * used to look up the current value in the state document. Where the document gives none, the
 * stored preferences or a fixed label stand in. Nothing is kept between calls, so the node
 * reflects just the arguments it was built from.
 */
#include "section_nodes/appearance_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/setting_actions.hpp"
#include "actions/state_values.hpp"
#include "model/appearance/appearance_choices.hpp"
#include "section_nodes/section_nodes.hpp"

#include <vector>

namespace settings {
namespace {

// The theme offers all twelve names while its description names six.
constexpr std::string_view theme_input_description = "Dark, Light, Dracula, Nord, Gruvbox, Solarized";
constexpr std::string_view text_size_input_description = "Small, Default, Large, Larger";
constexpr std::string_view ui_scale_input_description = "90%, 100%, 110%, 125%, 150%";
constexpr std::string_view ui_scale_fallback = "100%";

// The views borrow the label text instead of copying it, so the result must not outlive the
// storage behind the table's labels.
template <std::size_t N> std::vector<std::string_view> labels_of(const std::array<ScaleChoice, N>& table) {
  std::vector<std::string_view> labels;
  for (const auto& choice : table) {
    labels.push_back(choice.label);
  }
  return labels;
}

} // namespace

kavo_actions::Resource appearance_section(const kavo_ui::StateDocument& document, const AppearancePrefs& prefs) {
  kavo_actions::Resource node = section_node(SettingsSection::appearance);
  // The key appears twice, as the setting to write and as the one to read back; the two must stay
  // equal, or the action would show another setting's value.
  node.actions.push_back(action_spec_set_setting("theme",
                                                 "Set theme",
                                                 "appearance.theme",
                                                 theme_input_description,
                                                 {theme_names.begin(), theme_names.end()},
                                                 current_text_or(document, "appearance.theme", prefs.theme)));
  node.actions.push_back(
      setting_toggle_action("high_contrast",
                            "appearance.high_contrast",
                            current_bool_or(document, "appearance.high_contrast", prefs.high_contrast),
                            "high contrast"));
  node.actions.push_back(
      setting_toggle_action("reduce_motion",
                            "appearance.reduce_motion",
                            current_bool_or(document, "appearance.reduce_motion", prefs.reduce_motion),
                            "reduced motion"));
  // The record keeps a scale while the options are labels, so text_scale_label converts it before
  // it can serve as the current choice.
  node.actions.push_back(
      action_spec_set_setting("text_size",
                              "Set text size",
                              "appearance.text_size",
                              text_size_input_description,
                              labels_of(text_size_choices),
                              current_text_or(document, "appearance.text_size", text_scale_label(prefs.text_scale))));
  node.actions.push_back(action_spec_set_setting("ui_scale",
                                                 "Set UI scale",
                                                 "appearance.ui_scale",
                                                 ui_scale_input_description,
                                                 labels_of(ui_scale_choices),
                                                 current_text_or(document, "appearance.ui_scale", ui_scale_fallback)));
  return node;
}

} // namespace settings
