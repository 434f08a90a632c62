#pragma once
// The Sound node of the resource tree: output mute, volume, balance, mono
// output and input volume, each an audio operation for the Sound pane; and
// the lookups through which the pane binds its switches and sliders to them.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string_view>

namespace settings {

// The section node without "open".
kavo_actions::Resource sound_section();

// A node with the Sound section's id, type and title carrying only `action`.
kavo_actions::Resource sound_section_with_action(kavo_actions::ActionSpec action);

// "muted" or "mono" as the section publishes it, bound with {"value": …};
// none for another id.
std::optional<kavo_actions::ActionBinding<bool>> sound_toggle_binding(std::string_view action_id);
// "volume", "input-volume" or "balance"; none for another id.
std::optional<kavo_actions::ActionBinding<double>> sound_level_binding(std::string_view action_id);

} // namespace settings
