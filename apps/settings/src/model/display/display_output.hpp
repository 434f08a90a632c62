#pragma once

#include <settings_store/hardware.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The Displays pane's record of one probed output.
struct DisplayOutput {
  // "Built-in display" for the device's own panel, else `display_name`; then " · " and the
  // card qualifier when the platform gives one.
  std::string title;
  // The key of the output in every table, state key and operation ("eDP-1").
  std::string connector;
  std::string display_name;
  // The supported modes, in the platform's order.
  std::vector<settings_store::hardware::OutputMode> modes;
  // ICC profile ids in the platform's order, and their names.
  std::vector<std::string> color_profile_ids;
  std::map<std::string, std::string> color_profiles;
  // Why HDR / variable refresh cannot be used, when the platform says.
  std::optional<std::string> hdr_detail;
  std::optional<std::string> vrr_detail;
  std::optional<settings_store::hardware::OutputMode> current_mode;
  bool built_in = false;
  // The compositor can drive the capability / the display reports it.
  bool hdr_available = false;
  bool hdr_detected = false;
  bool vrr_available = false;
  bool vrr_detected = false;

  bool operator==(const DisplayOutput&) const = default;
};

// The text shown for an output: its name, or its connector when the name is empty.
inline std::string output_display_name(std::string_view name, std::string_view connector) {
  return std::string(name.empty() ? connector : name);
}

} // namespace settings
