#pragma once
// The committed display configuration: how each output is used, by connector.

#include <settings_store/hardware.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace settings_store::hardware {

struct OutputConfig {
  bool enabled = true;
  bool primary = false;
  double scale = 1.0;
  // None: the compositor chooses.
  std::optional<OutputMode> mode;
  OutputTransform transform = OutputTransform::normal;
  bool hdr = false;
  bool vrr = false;
  // An ICC profile id; none is the system default.
  std::optional<std::string> color_profile;
  // The connector this output mirrors; none extends the workspace.
  std::optional<std::string> mirror;
  // The top left corner in the desktop layout.
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const OutputConfig&) const = default;
};

struct DisplayConfig {
  // By connector, iterated in connector order.
  std::map<std::string, OutputConfig> outputs;

  // The committed configuration. Never fails: an unreadable store gives an
  // empty configuration, and a member that is missing or of another type
  // takes its default.
  static DisplayConfig load();

  bool operator==(const DisplayConfig&) const = default;
};

} // namespace settings_store::hardware
