/*
 * Builds the card of one output from its probed abilities and its configuration entry. Each
 * control uses the output's state key both as its binding and as its widget id, and carries an
 * action for that connector. Where the output lacks an ability, a plain text row takes the
 * control's place, so the number of rows stays the same. The entry supplies only placeholders
 * here; the recorded values come from the state document under the same keys.
 */
#include "panes/display/display_output_card.hpp"

#include "actions/required_binding.hpp"
#include "model/display/display_choices.hpp"
#include "pane_lists/list_steps.hpp"
#include "panes/display/display_keys.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/display/display_staging.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

namespace field = display_keys::field;
using kavo_ui::boxed;

constexpr std::string_view preferred_mode = "Preferred";
constexpr std::string_view no_modes = "Compositor capability data unavailable";
constexpr std::string_view detected_only = "Display support detected; compositor output support unavailable";
constexpr std::string_view unsupported = "Not supported by this display";
constexpr std::string_view no_profiles = "System default · no valid ICC profiles detected";

WidgetBox output_toggle(const DisplayOutput& output,
                        std::string_view field_name,
                        std::string_view action,
                        std::string_view invariant) {
  // This key has to match the one output_config_values writes, or the toggle would not show the
  // configured value. The name passed to the widget is a separate dotted text with its own prefix.
  const std::string key = display_output_key(output.connector, field_name);
  return boxed(kavo_ui::Toggle("settings.display." + output.connector + "." + std::string(field_name), key)
                   .with_id(key)
                   .on_action(required_binding(
                       display_output_toggle_binding(action, output.connector), display_keys::log_module, invariant)));
}

// A choice list longer than an action may publish stays unbound.
WidgetBox output_dropdown(const DisplayOutput& output,
                          std::string_view field_name,
                          std::string_view action,
                          std::vector<std::string> choices,
                          std::string_view placeholder) {
  const std::string key = display_output_key(output.connector, field_name);
  // The binding is made before the choices are moved into the dropdown; in the other order it
  // would be built from an emptied list.
  auto binding = display_output_choice_binding(action, output.connector, choices);
  kavo_ui::Dropdown dropdown(std::move(choices), key);
  dropdown.with_id(key).with_placeholder(placeholder);
  // Without a binding the dropdown still appears with its choices, but has no action attached.
  if (binding) {
    dropdown.on_action(std::move(*binding));
  }
  return boxed(std::move(dropdown));
}

// A detail text from the probe goes first, whatever was detected. Only without one does the flag
// decide between support that was detected but cannot be used and no support at all.
std::string capability_text(const std::optional<std::string>& detail, bool detected) {
  if (detail) {
    return *detail;
  }
  return std::string(detected ? detected_only : unsupported);
}

// The system default leads the list, followed by the profiles in the order of their ids. An id for
// which there is no option text is left out, so the list can be shorter than the ids suggest.
std::vector<std::string> profile_choices(const DisplayOutput& output) {
  std::vector<std::string> choices{std::string(system_default_color_profile)};
  for (const auto& id : output.color_profile_ids) {
    if (auto text = color_profile_option_text(output.color_profiles, id)) {
      choices.push_back(std::move(*text));
    }
  }
  return choices;
}

// std::invoke lets one function serve all three callers: it reads a data member such as
// ScaleChoice::label, calls a member function such as OutputMode::label, or passes a plain text
// through std::identity.
std::vector<std::string> labels_of(const auto& choices, auto label_of) {
  std::vector<std::string> labels;
  for (const auto& choice : choices) {
    labels.emplace_back(std::invoke(label_of, choice));
  }
  return labels;
}

WidgetBox mode_row(const DisplayOutput& output, const settings_store::hardware::OutputConfig& entry) {
  constexpr std::string_view label = "Resolution & refresh rate";
  // With no modes there is nothing to choose from, so a text row explains the gap instead of an
  // empty dropdown.
  if (output.modes.empty()) {
    return value_row(label, no_modes);
  }
  // The same order of preference as in output_config_values, so placeholder and recorded value
  // agree. The fixed text appears only when neither the entry nor the probe names a mode.
  const auto& mode = entry.mode ? entry.mode : output.current_mode;
  return setting_row_fixed(label,
                           output_dropdown(output,
                                           field::mode,
                                           "mode",
                                           labels_of(output.modes, &settings_store::hardware::OutputMode::label),
                                           mode ? mode->label() : std::string(preferred_mode)));
}

} // namespace

// Takes all outputs besides its own because the position and mirror choices are drawn from them.
// The rows appear in the order in which they are pushed.
WidgetBox output_card(const DisplayOutput& output,
                      const std::vector<DisplayOutput>& outputs,
                      const settings_store::hardware::OutputConfig& entry) {
  std::vector<WidgetBox> rows;
  rows.push_back(setting_row(
      "Use this display",
      output_toggle(output, field::enabled, "enabled", "output enabled action is part of the resource contract")));
  rows.push_back(setting_row(
      "Primary display",
      output_toggle(output, field::primary, "primary", "primary output action is part of the resource contract")));
  rows.push_back(setting_row_fixed(
      "Scale",
      output_dropdown(
          output, field::scale, "scale", labels_of(scale_choices, &ScaleChoice::label), scale_label(entry.scale))));
  // The placeholder is the automatic position whatever the entry holds, unlike the other
  // dropdowns, whose placeholders follow the entry or the reported mode.
  rows.push_back(setting_row_fixed(
      "Position",
      output_dropdown(
          output, field::position, "position", position_choices(output, outputs), automatic_output_position)));
  rows.push_back(setting_row_fixed("Mirroring",
                                   output_dropdown(output,
                                                   field::mirror,
                                                   "mirror",
                                                   mirror_choices(output, outputs),
                                                   mirror_choice_text(outputs, entry.mirror))));
  rows.push_back(mode_row(output, entry));
  rows.push_back(setting_row_fixed("Rotation",
                                   output_dropdown(output,
                                                   field::transform,
                                                   "transform",
                                                   labels_of(transform_labels, std::identity()),
                                                   transform_label(entry.transform))));
  // Availability alone decides whether there is a toggle. An output whose HDR was detected but is
  // not available gets the text row.
  rows.push_back(
      output.hdr_available
          ? setting_row("HDR", output_toggle(output, field::hdr, "hdr", "HDR action is part of the resource contract"))
          : value_row("HDR", capability_text(output.hdr_detail, output.hdr_detected)));
  rows.push_back(
      output.vrr_available
          ? setting_row("Variable refresh rate",
                        output_toggle(output, field::vrr, "vrr", "VRR action is part of the resource contract"))
          : value_row("Variable refresh rate", capability_text(output.vrr_detail, output.vrr_detected)));
  // The test looks at the ids, not at the finished choices. If none of the ids has an option text,
  // the dropdown still appears, with the system default as its only choice.
  rows.push_back(output.color_profile_ids.empty()
                     ? value_row("Colour profile", no_profiles)
                     : setting_row_fixed("Colour profile",
                                         output_dropdown(output,
                                                         field::color_profile,
                                                         "color-profile",
                                                         profile_choices(output),
                                                         color_profile_label(output, entry))));
  return card_box(output.title, section_box(std::move(rows)));
}

} // namespace settings::panes
