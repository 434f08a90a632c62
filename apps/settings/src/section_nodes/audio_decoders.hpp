#pragma once
// Decoders of the Sound actions that name a device, a card profile or a
// stream. A choice's decoder holds the table of what it offered, so the
// chosen label turns into the id it stood for when the action was built.

#include "section_nodes/field_decoders.hpp"

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace settings {

// The offered labels in order, each with the device id or profile index it
// stands for.
using AudioOptionTable = std::vector<std::pair<std::string, std::uint32_t>>;

// The id of a label no entry carries: it names no device and no profile, so
// the runner refuses the operation.
inline constexpr std::uint32_t unknown_audio_id = std::numeric_limits<std::uint32_t>::max();

// A stream's route offers "Default" and at most this many devices.
inline constexpr std::size_t max_route_devices = 127;

// The route choice that lets a stream follow the default device.
inline constexpr std::string_view default_route_label = "Default";

// The id of the first entry whose label is exactly the text.
std::uint32_t audio_label_lookup(const AudioOptionTable& table, std::string_view label);

// "output-device" gives SelectOutput, any other id SelectInput, of the
// chosen label's device.
struct AudioDeviceChoiceDecoder {
  std::shared_ptr<const AudioOptionTable> table;
  bool output = true;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// SetDeviceProfile of the card and the chosen label's profile index.
struct AudioProfileDecoder {
  std::shared_ptr<const AudioOptionTable> table;
  std::uint32_t card_id = 0;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// RouteStream of the stream: "Default" follows the default device; a label
// no device carries names the unknown id, so it is refused rather than
// quietly sending the stream to the default.
struct AudioRouteDecoder {
  std::shared_ptr<const AudioOptionTable> table;
  std::uint32_t stream_id = 0;
  bool playback = true;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// SetStreamVolume of the stream with the number "value" (absent: 0.0),
// unclamped as the other levels.
struct AudioStreamVolumeDecoder {
  std::uint32_t stream_id = 0;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// SetStreamMuted of the stream with the boolean "value" (absent: false).
struct AudioStreamMuteDecoder {
  std::uint32_t stream_id = 0;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

} // namespace settings
