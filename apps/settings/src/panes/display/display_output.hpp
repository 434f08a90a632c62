#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The Displays pane's record of one probed output.
struct DisplayOutput {
  // "Built-in display" for the device's own panel, else `display_name`; then " · " and the
  // card qualifier when the platform gives one.
  std::string title;
  // The key of the output in every table, state key and operation ("eDP-1").
  std::string connector;
  std::string display_name;
  // ICC profile ids in the platform's order, and their names.
  std::vector<std::string> color_profile_ids;
  std::map<std::string, std::string> color_profiles;
  bool built_in = false;

  bool operator==(const DisplayOutput&) const = default;
};

// The text shown for an output: its name, or its connector when the name is empty.
inline std::string output_display_name(std::string_view name, std::string_view connector) {
  return std::string(name.empty() ? connector : name);
}

} // namespace settings::panes
