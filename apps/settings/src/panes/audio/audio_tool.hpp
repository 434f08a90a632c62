#pragma once
// The sound server's command-line tool, wpctl: the input level and the device
// listing read when the Sound pane is built, and the two setters the pane
// calls to make a node the default and to set the default source's level.
// Every run is bounded: 5 seconds, 1 MiB of output.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

struct AudioDeviceEntry {
  // The device's description as people see it.
  std::string name;
  std::uint32_t id = 0;
  bool is_default = false;

  friend bool operator==(const AudioDeviceEntry&, const AudioDeviceEntry&) = default;
};

struct AudioDeviceLists {
  std::vector<AudioDeviceEntry> outputs;
  std::vector<AudioDeviceEntry> inputs;

  friend bool operator==(const AudioDeviceLists&, const AudioDeviceLists&) = default;
};

// The level when the tool gives none.
inline constexpr float fallback_input_level = 0.75F;

// The outputs ("Sinks:") and inputs ("Sources:") of the Audio block of
// `wpctl status`; lines that are not entries are skipped.
AudioDeviceLists parse_wpctl_status(std::string_view text);

// The level of `wpctl get-volume`'s first line, clamped to 0..1; 0.75 when
// it holds no number.
float parse_wpctl_volume(std::string_view text);

// Runs wpctl; success only for exit status 0. The error is the run's own
// ("wpctl control failed: …") or the tool's cleaned error output.
std::expected<void, std::string> run_wpctl(const std::vector<std::string>& args);

// The level for a percent: 0 to 1 with exactly two decimals ("0.46", "1.00").
std::string wpctl_level_text(float percent);

std::expected<void, std::string> wpctl_set_default(std::uint32_t node_id);
std::expected<void, std::string> wpctl_set_input_volume(float percent);

// The default source's level, or 0.75 when it cannot be read.
float read_wpctl_input_level();
// The listing's devices; empty lists when the tool fails.
AudioDeviceLists read_wpctl_device_lists();

// Makes a node the default (wpctl_set_default).
class DefaultDeviceSetter {
public:
  virtual ~DefaultDeviceSetter() = default;
  virtual std::expected<void, std::string> run(std::uint32_t node_id) const = 0;
};

// Sets the default source's level from a percent (wpctl_set_input_volume).
class InputLevelSetter {
public:
  virtual ~InputLevelSetter() = default;
  virtual std::expected<void, std::string> run(float percent) const = 0;
};

class WpctlDefaultDeviceSetter final : public DefaultDeviceSetter {
public:
  std::expected<void, std::string> run(std::uint32_t node_id) const override { return wpctl_set_default(node_id); }
};

class WpctlInputLevelSetter final : public InputLevelSetter {
public:
  std::expected<void, std::string> run(float percent) const override { return wpctl_set_input_volume(percent); }
};

} // namespace settings::panes
