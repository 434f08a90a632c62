#pragma once
// The Displays node of the resource tree: the whole-desktop actions
// (automatic brightness, Night Light and its warmth, brightness, the desktop
// scale), and the lookups through which the Displays pane binds its
// controls to them.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The section node without "open": the whole-desktop actions, then a node
// "settings.display-output:{connector}" for each output of the display
// snapshot (read once per build) with that output's actions.
kavo_actions::Resource displays_section();

// A node with the section's id, type and title carrying only the action.
kavo_actions::Resource displays_section_with_action(kavo_actions::ActionSpec spec);

// "auto_brightness" or "night_light": the boolean binding ({"value": …}).
std::optional<kavo_actions::ActionBinding<bool>> display_toggle_binding(std::string_view action_id);
// "night_light_temperature": the choice binding ({"choice": …}).
std::optional<kavo_actions::ActionBinding<std::string>> night_light_warmth_binding(std::string_view action_id);
// "brightness": the number binding ({"value": 0 to 1}).
std::optional<kavo_actions::ActionBinding<double>> brightness_binding(std::string_view action_id);

// "apply", "confirm" or "revert" of the section.
std::optional<kavo_actions::ActionBinding<void>> display_action_binding(std::string_view action_id);

// The output node titled with the connector, carrying only the action.
kavo_actions::Resource display_output_resource(std::string_view connector, kavo_actions::ActionSpec spec);

// "enabled", "primary", "hdr" or "vrr" of the output, whatever it supports.
std::optional<kavo_actions::ActionBinding<bool>> display_output_toggle_binding(std::string_view action_id,
                                                                               std::string_view connector);
// "scale", "position", "mirror", "mode", "transform" or "color-profile" of
// the output with the caller's options; none for 0 or more than 128 options.
std::optional<kavo_actions::ActionBinding<std::string>>
display_output_choice_binding(std::string_view action_id, std::string_view connector, std::vector<std::string> choices);

} // namespace settings
