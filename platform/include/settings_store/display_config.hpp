#pragma once
// The committed display configuration: how each output is used, by connector.

#include <settings_store/hardware.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// What validation needs to know of one probed output.
struct OutputCapabilities {
  std::string connector;
  std::string display_name;
  std::vector<OutputMode> modes;
  std::vector<std::string> color_profile_ids;
  bool hdr_available = false;
  bool vrr_available = false;
};

// Why a configuration cannot be used; `output` and `target` are connectors.
namespace display_config_error {
struct NoEnabledOutput {
  static constexpr std::string_view name = "NoEnabledOutput";
};
struct MultiplePrimary {
  static constexpr std::string_view name = "MultiplePrimary";
};
struct UnknownMirrorTarget {
  static constexpr std::string_view name = "UnknownMirrorTarget";
  std::string output;
  std::string target;
};
struct MirrorCycle {
  static constexpr std::string_view name = "MirrorCycle";
  std::string output;
};
struct IncompatibleMirrorModes {
  static constexpr std::string_view name = "IncompatibleMirrorModes";
  std::string output;
  std::string target;
};
struct UnsupportedMode {
  static constexpr std::string_view name = "UnsupportedMode";
  std::string output;
};
struct InvalidScale {
  static constexpr std::string_view name = "InvalidScale";
  std::string output;
};
struct UnsupportedHdr {
  static constexpr std::string_view name = "UnsupportedHdr";
  std::string output;
};
struct UnsupportedVrr {
  static constexpr std::string_view name = "UnsupportedVrr";
  std::string output;
};
struct UnsupportedColorProfile {
  static constexpr std::string_view name = "UnsupportedColorProfile";
  std::string output;
};
} // namespace display_config_error

using DisplayConfigError = std::variant<display_config_error::NoEnabledOutput,
                                        display_config_error::MultiplePrimary,
                                        display_config_error::UnknownMirrorTarget,
                                        display_config_error::MirrorCycle,
                                        display_config_error::IncompatibleMirrorModes,
                                        display_config_error::UnsupportedMode,
                                        display_config_error::InvalidScale,
                                        display_config_error::UnsupportedHdr,
                                        display_config_error::UnsupportedVrr,
                                        display_config_error::UnsupportedColorProfile>;

// The form a log shows: `NoEnabledOutput`, `MirrorCycle { output: "DP-1" }`.
std::string debug_form(const DisplayConfigError& error);
// A sentence for people, naming outputs by connector.
std::string display_text(const DisplayConfigError& error);

// The output scale factors a compositor takes.
inline constexpr std::array<double, 5> output_scale_factors = {1.0, 1.25, 1.5, 1.75, 2.0};

struct DisplayConfig {
  // By connector, iterated in connector order.
  std::map<std::string, OutputConfig> outputs;

  // Checks the configuration against the probed outputs. Entries of outputs
  // that are not probed are kept but not checked. The rules, in the order
  // they are tried: an enabled probed output; at most one primary; each
  // mirror names a probed output and mirrors form no cycle; a requested mode
  // is one the output lists, and a mirrored pair requests modes both list;
  // the scale is one of `output_scale_factors`; HDR and variable refresh only
  // where available; a colour profile among the output's ids.
  std::expected<void, DisplayConfigError> validate_for(const std::vector<OutputCapabilities>& probed) const;

  // The committed configuration. Never fails: an unreadable store gives an
  // empty configuration, and a member that is missing or of another type
  // takes its default.
  static DisplayConfig load();

  bool operator==(const DisplayConfig&) const = default;
};

} // namespace settings_store::hardware
