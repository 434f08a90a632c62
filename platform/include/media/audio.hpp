#pragma once
// The audio graph of the sound server: output and input devices, the streams
// of applications and the sound cards with their profiles.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media::audio {

// An output (sink) or input (source) device.
struct AudioNode {
  // The server's node name.
  std::string name;
  // The name people see.
  std::string description;
  std::optional<std::string> codec;
  // 2 for stereo.
  std::uint32_t channels = 2;
  std::uint32_t id = 0;
  // The number with which stream routing names this node.
  std::uint32_t route_target = 0;
  bool is_default = false;

  friend bool operator==(const AudioNode&, const AudioNode&) = default;
};

// The playback or recording stream of an application.
struct AudioStream {
  std::string name;
  std::optional<std::string> detail;
  // The node id of an explicit route; none follows the default device.
  std::optional<std::uint32_t> target;
  std::optional<float> volume;
  std::uint32_t id = 0;
  bool playback = true;
  bool muted = false;

  // The text that names the stream in lists and for agents: its name, or
  // "Audio stream {id}" when the application gave none.
  std::string label() const;

  friend bool operator==(const AudioStream&, const AudioStream&) = default;
};

struct AudioProfile {
  std::string name;
  // The text shown for the profile.
  std::string label;
  std::uint32_t index = 0;
  bool available = true;

  friend bool operator==(const AudioProfile&, const AudioProfile&) = default;
};

struct AudioCard {
  std::string name;
  std::vector<AudioProfile> profiles;
  // The index of the active profile.
  std::optional<std::uint32_t> active_profile;
  std::uint32_t id = 0;

  friend bool operator==(const AudioCard&, const AudioCard&) = default;
};

struct AudioGraph {
  std::vector<AudioNode> sinks;
  std::vector<AudioNode> sources;
  std::vector<AudioStream> playback_streams;
  std::vector<AudioStream> recording_streams;
  std::vector<AudioCard> cards;

  const AudioNode* default_sink() const;
  const AudioNode* default_source() const;
  const AudioNode* sink_by_id(std::uint32_t id) const;
  const AudioNode* source_by_id(std::uint32_t id) const;
  // Equal for two snapshots with the same nodes, streams and cards, whatever
  // their volumes, mute flags or defaults; different when one comes or goes.
  std::string topology_signature() const;

  friend bool operator==(const AudioGraph&, const AudioGraph&) = default;
};

// A snapshot of the graph; an empty graph when the sound server cannot be
// asked.
AudioGraph enumerate();

// Takes snapshots of the graph; a seam for callers that poll it.
class AudioEnumerator {
public:
  virtual ~AudioEnumerator() = default;
  virtual AudioGraph enumerate() const = 0;
};

class RealEnumerator final : public AudioEnumerator {
public:
  AudioGraph enumerate() const override;
};

// What the sound session offers beyond volume and mute.
struct AudioCapabilities {
  bool balance = false;
  bool mono = false;
  bool channel_test = false;
  bool microphone_meter = false;

  friend bool operator==(const AudioCapabilities&, const AudioCapabilities&) = default;
};

// A tone playing on one channel of an output. Dropping the handle stops it.
class ChannelTestHandle {
public:
  virtual ~ChannelTestHandle() = default;
  // False once the tone has ended.
  virtual bool is_running() = 0;
};

// A level meter over an input, read in memory; nothing is recorded. It ends
// by itself after the duration it was started with; dropping the handle
// stops it.
class MeterHandle {
public:
  virtual ~MeterHandle() = default;
  // False once the meter has ended.
  virtual bool is_running() = 0;
  // The input's current level, 0 to 1.
  virtual float level() = 0;
};

template <class Handle> using Started = std::expected<std::unique_ptr<Handle>, std::string>;

class AudioRuntimeControl {
public:
  virtual ~AudioRuntimeControl() = default;
  // Nothing is offered when the session cannot be asked.
  virtual AudioCapabilities capabilities() const = 0;
  // Plays a short, quiet tone on the left or right channel of the output
  // node named `node`.
  virtual Started<ChannelTestHandle> start_channel_test(std::string_view node, bool left) const = 0;
  // Follows the level of the input node named `node` for `duration`.
  virtual Started<MeterHandle> start_microphone_meter(std::string_view node,
                                                      std::chrono::milliseconds duration) const = 0;
};

class RealAudioRuntime final : public AudioRuntimeControl {
public:
  AudioCapabilities capabilities() const override;
  // Fail through the faults "audio.start_channel_test" and
  // "audio.start_microphone_meter".
  Started<ChannelTestHandle> start_channel_test(std::string_view node, bool left) const override;
  Started<MeterHandle> start_microphone_meter(std::string_view node, std::chrono::milliseconds duration) const override;
};

using ControlResult = std::expected<void, std::string>;

// Changes of the graph; the error's text is what the caller shows.
class GraphControl {
public:
  virtual ~GraphControl() = default;
  virtual ControlResult set_default_sink(std::uint32_t id) const = 0;
  virtual ControlResult set_default_source(std::uint32_t id) const = 0;
  // Sends the stream to the device of its own kind whose route target is
  // `route_target`.
  virtual ControlResult route_stream(std::uint32_t stream, std::uint32_t route_target) const = 0;
  // Lets the stream follow the default device again.
  virtual ControlResult unroute_stream(std::uint32_t stream) const = 0;
  // The volume (0 to 1) and mute of a stream or device node.
  virtual ControlResult set_node_volume(std::uint32_t node, float volume) const = 0;
  virtual ControlResult set_node_mute(std::uint32_t node, bool muted) const = 0;
  // Makes the card's available profile with the index its active one.
  virtual ControlResult set_device_profile(std::uint32_t card, std::uint32_t index) const = 0;
};

// Each call fails through the fault "audio.<call>".
class RealGraphControl final : public GraphControl {
public:
  ControlResult set_default_sink(std::uint32_t id) const override;
  ControlResult set_default_source(std::uint32_t id) const override;
  ControlResult route_stream(std::uint32_t stream, std::uint32_t route_target) const override;
  ControlResult unroute_stream(std::uint32_t stream) const override;
  ControlResult set_node_volume(std::uint32_t node, float volume) const override;
  ControlResult set_node_mute(std::uint32_t node, bool muted) const override;
  ControlResult set_device_profile(std::uint32_t card, std::uint32_t index) const override;
};

} // namespace media::audio
