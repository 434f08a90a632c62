#pragma once
// The lookups through which the Mouse & Keyboard pane binds its controls.
// Each binds one action of the section, none when the section does not
// publish it. The forms without a section build it afresh from
// "settings.json", the installed layouts and an empty state document; a page
// that binds many controls builds it once and passes it.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// {"value": true or false}
std::optional<kavo_actions::ActionBinding<bool>> mouse_keyboard_toggle_binding(std::string_view action_id);
std::optional<kavo_actions::ActionBinding<bool>> mouse_keyboard_toggle_binding(const kavo_actions::Resource& section,
                                                                               std::string_view action_id);

// The control's text under the action's own parameter name: "choice" when it
// has one, else "label" when it has one, else "value".
std::optional<kavo_actions::ActionBinding<std::string>> mouse_keyboard_binding(std::string_view action_id);
std::optional<kavo_actions::ActionBinding<std::string>> mouse_keyboard_binding(const kavo_actions::Resource& section,
                                                                               std::string_view action_id);

// {"value": the number}
std::optional<kavo_actions::ActionBinding<double>> pointer_speed_binding(std::string_view action_id);
std::optional<kavo_actions::ActionBinding<double>> pointer_speed_binding(const kavo_actions::Resource& section,
                                                                         std::string_view action_id);

// The parameterless action of the configured source's node.
std::optional<kavo_actions::ActionBinding<void>> input_source_action_binding(std::string_view source,
                                                                             std::string_view action_id);
std::optional<kavo_actions::ActionBinding<void>>
input_source_action_binding(const kavo_actions::Resource& section, std::string_view source, std::string_view action_id);

} // namespace settings
