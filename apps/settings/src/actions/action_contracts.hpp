#pragma once
// The contracts the program attaches to its actions.
//
// A device-local contract describes an action that produces a device-local
// operation (settings.<kind>-operation); its tags start with "device-local",
// then the domain and, for a live thing or an action that needs care, a
// qualifier ("device-local", "bluetooth", "live-device"). A settings
// contract describes an action of the "settings.action" namespace that
// writes one settings key.

#include <kavo_actions/action_contract.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace settings {

// Markers of a device-local contract: those of the default contract of an
// action with an effect.
inline constexpr std::array<std::uint8_t, 5> device_local_markers{0, 2, 0, 1, 3};
inline constexpr std::array<std::uint8_t, 5> setting_markers{1, 0, 0, 1, 3};

inline constexpr std::string_view setting_tag_configuration = "configuration";
inline constexpr std::string_view setting_tag_system_setting = "system-setting";

// A device-local contract: the tags in order, the schema {"type":"string"}
// and the markers (0, 2, 0, 1, 3).
kavo_actions::ActionContract contract_tags(std::span<const std::string_view> tags);
kavo_actions::ActionContract contract_tags(std::initializer_list<std::string_view> tags);

// The agent-provider contract: tags "device-local", "agent-provider", no
// schema, the device-local markers.
kavo_actions::ActionContract agent_provider_contract();

// The settings contract: tags "configuration", "system-setting", no schema,
// markers (1, 0, 0, 1, 3).
kavo_actions::ActionContract setting_contract();

} // namespace settings
