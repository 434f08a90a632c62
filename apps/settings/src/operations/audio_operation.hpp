/*
 * Gathers sound requests into one std::variant whose alternatives differ in what they address:
 * some act on the current output or input, others name a device or stream by number. The structs
 * only carry values, so range checks and the existence of an id are left to the code that handles
 * the request. Several alternatives have identical field types, which makes the active alternative
 * part of the meaning and not just a tag.
 */
#pragma once
// `AudioOperation`: sound devices, streams and tests. Volumes and balance are 0.0 to 1.0; the enum does not bound them.

#include "operations/operation_model.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace settings::audio_operation {

inline constexpr std::string_view kind = "settings.audio-operation";

struct SetOutputVolume {
  static constexpr auto info = variant_info("SetOutputVolume", "value");
  double value = 0.0;
};
struct SetOutputMuted {
  static constexpr auto info = variant_info("SetOutputMuted", "muted");
  bool muted = false;
};
struct SetInputVolume {
  static constexpr auto info = variant_info("SetInputVolume", "value");
  double value = 0.0;
};
struct SetBalance {
  static constexpr auto info = variant_info("SetBalance", "value");
  double value = 0.0;
};
struct SetMono {
  static constexpr auto info = variant_info("SetMono", "enabled");
  bool enabled = false;
};
struct SetDeviceProfile {
  static constexpr auto info = variant_info("SetDeviceProfile", "device_id", "profile_index");
  std::uint32_t device_id = 0;
  std::uint32_t profile_index = 0;
};
// Carries the direction as a flag and may leave the device out, whereas RoutePlayback and
// RouteRecording fix the direction by type and always hold a device number.
struct RouteStream {
  static constexpr auto info = variant_info("RouteStream", "stream_id", "playback", "device_id");
  std::uint32_t stream_id = 0;
  bool playback = false;
  // Absence is separate from device 0, so test has_value() and not the number itself.
  std::optional<std::uint32_t> device_id;
};
struct SetStreamVolume {
  static constexpr auto info = variant_info("SetStreamVolume", "stream_id", "value");
  std::uint32_t stream_id = 0;
  double value = 0.0;
};
struct SetStreamMuted {
  static constexpr auto info = variant_info("SetStreamMuted", "stream_id", "muted");
  std::uint32_t stream_id = 0;
  bool muted = false;
};
// Holds no wanted state, unlike SetMono, so the outcome depends on the state when it is handled,
// and sending it twice is not the same as sending it once.
struct ToggleDiagnostics {
  static constexpr auto info = variant_info("ToggleDiagnostics");
};
struct TestChannel {
  static constexpr auto info = variant_info("TestChannel", "left");
  bool left = false;
};
struct ToggleMicrophoneMeter {
  static constexpr auto info = variant_info("ToggleMicrophoneMeter");
};
struct SelectOutput {
  static constexpr auto info = variant_info("SelectOutput", "device_id");
  std::uint32_t device_id = 0;
};
struct SelectInput {
  static constexpr auto info = variant_info("SelectInput", "device_id");
  std::uint32_t device_id = 0;
};
// Both ids have the same type, so order matters: RoutePlayback{7, 42} means stream 7 and device
// 42, and swapped values would still compile.
struct RoutePlayback {
  static constexpr auto info = variant_info("RoutePlayback", "stream_id", "device_id");
  std::uint32_t stream_id = 0;
  std::uint32_t device_id = 0;
};
struct RouteRecording {
  static constexpr auto info = variant_info("RouteRecording", "stream_id", "device_id");
  std::uint32_t stream_id = 0;
  std::uint32_t device_id = 0;
};

using operation_detail::operator==;

} // namespace settings::audio_operation

namespace settings {

using AudioOperation = std::variant<audio_operation::SetOutputVolume,
                                    audio_operation::SetOutputMuted,
                                    audio_operation::SetInputVolume,
                                    audio_operation::SetBalance,
                                    audio_operation::SetMono,
                                    audio_operation::SetDeviceProfile,
                                    audio_operation::RouteStream,
                                    audio_operation::SetStreamVolume,
                                    audio_operation::SetStreamMuted,
                                    audio_operation::ToggleDiagnostics,
                                    audio_operation::TestChannel,
                                    audio_operation::ToggleMicrophoneMeter,
                                    audio_operation::SelectOutput,
                                    audio_operation::SelectInput,
                                    audio_operation::RoutePlayback,
                                    audio_operation::RouteRecording>;

// The alias is just a name for the std::variant, so this specialisation is keyed by the exact list
// of alternatives. Another alias with the same list in the same order would be the same type and
// could not have its own name.
template <> struct EnumInfo<AudioOperation> { static constexpr std::string_view name = "AudioOperation"; };

} // namespace settings
