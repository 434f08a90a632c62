#pragma once
// The lookups through which the Mouse & Keyboard pane binds its controls.
// Each builds the section afresh from "settings.json", the installed layouts
// and an empty state document, and binds one action of it; none when the
// section does not publish the action.

#include <kavo_actions/action_binding.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// {"value": true or false}
std::optional<kavo_actions::ActionBinding<bool>> mouse_keyboard_toggle_binding(std::string_view action_id);

// The control's text under the action's own parameter name: "choice" when it
// has one, else "label" when it has one, else "value".
std::optional<kavo_actions::ActionBinding<std::string>> mouse_keyboard_binding(std::string_view action_id);

// {"value": the number}
std::optional<kavo_actions::ActionBinding<double>> pointer_speed_binding(std::string_view action_id);

// The parameterless action of the configured source's node.
std::optional<kavo_actions::ActionBinding<void>> input_source_action_binding(std::string_view source,
                                                                             std::string_view action_id);

} // namespace settings
