#pragma once
// The Sound node of the resource tree: output mute, volume, balance, mono
// output, input volume, the speaker diagnostics, the two channel tests and
// the microphone meter, each an audio operation for the Sound pane; and the
// lookups through which the pane binds its controls to them.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>
#include <media/audio.hpp>

#include "section_nodes/audio_decoders.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The section node without "open", over a fresh snapshot of the audio
// graph: the fixed actions, the device choices and a node per output, input,
// card with profiles to choose and stream.
kavo_actions::Resource sound_section();
kavo_actions::Resource sound_section(const media::audio::AudioGraph& graph);

// The node of a playback or recording stream carrying `action`.
kavo_actions::Resource
audio_stream_resource(std::uint32_t stream_id, bool playback, std::string label, kavo_actions::ActionSpec action);

// A node with the Sound section's id, type and title carrying only `action`.
kavo_actions::Resource sound_section_with_action(kavo_actions::ActionSpec action);

// "muted" or "mono" as the section publishes it, bound with {"value": …};
// none for another id.
std::optional<kavo_actions::ActionBinding<bool>> sound_toggle_binding(std::string_view action_id);
// "volume", "input-volume" or "balance"; none for another id.
std::optional<kavo_actions::ActionBinding<double>> sound_level_binding(std::string_view action_id);
// "output-device" or "input-device" offering the table's labels; none for
// another id or for a table of no or more than 128 entries.
std::optional<kavo_actions::ActionBinding<std::string>> sound_device_choice_binding(std::string_view action_id,
                                                                                    AudioOptionTable table);
// A card's "profile" over its (label, profile index) table; none for a table
// of no or more than 128 entries.
std::optional<kavo_actions::ActionBinding<std::string>> audio_device_profile_binding(std::uint32_t card_id,
                                                                                     AudioOptionTable table);
// A stream's "route", offering "Default" and the table's devices; none for
// more than 127 devices.
std::optional<kavo_actions::ActionBinding<std::string>>
audio_stream_route_binding(std::uint32_t stream_id, bool playback, std::string label, AudioOptionTable table);
// A stream's "volume" and "muted".
std::optional<kavo_actions::ActionBinding<double>>
audio_stream_volume_binding(std::uint32_t stream_id, bool playback, std::string label);
std::optional<kavo_actions::ActionBinding<bool>>
audio_stream_mute_binding(std::uint32_t stream_id, bool playback, std::string label);
// The binding of a parameterless action of the whole Sound section
// ("diagnostics", "test-left", "test-right", "microphone-meter"); none for
// an id the section does not publish.
std::optional<kavo_actions::ActionBinding<void>> sound_action_binding(std::string_view action_id);

} // namespace settings
