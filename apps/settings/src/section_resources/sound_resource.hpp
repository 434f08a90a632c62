#pragma once
// The Sound node of the resource tree: output mute, volume, balance, mono
// output, input volume, the speaker diagnostics, the two channel tests and
// the microphone meter, each an audio operation for the Sound pane; and the
// lookups through which the pane binds its controls to them.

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
// The binding of a parameterless action of the whole Sound section
// ("diagnostics", "test-left", "test-right", "microphone-meter"); none for
// an id the section does not publish.
std::optional<kavo_actions::ActionBinding<void>> sound_action_binding(std::string_view action_id);

} // namespace settings
