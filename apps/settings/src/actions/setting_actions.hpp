#pragma once
// The two set-setting actions several sections share.

#include <kavo_actions/action_spec.hpp>

#include <string_view>

namespace settings {

// A parameterless action that flips the setting from the value it had when
// the action was built: labelled "Turn off " + label while on, "Turn on " +
// label while off, writing the opposite Bool. Carries the settings contract.
kavo_actions::ActionSpec
setting_toggle_action(std::string_view id, std::string_view key, bool current_value, std::string_view label);

// A set-setting switch with the required boolean parameter "value" ("Whether
// this setting is on"); writes Bool of the argument. Carries the settings
// contract.
kavo_actions::ActionSpec bool_setting_action(std::string_view id, std::string_view label, std::string_view key);

} // namespace settings
