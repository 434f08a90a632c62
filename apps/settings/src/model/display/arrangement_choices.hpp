#pragma once
// The position and mirroring choices of one output, naming each other output
// as the caller shows it (the pane by title, the published actions by name).

#include "model/display/display_choices.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct NamedOutput {
  std::string connector;
  std::string name;
};

// "Automatic", then "Left of {name}", "Right of …", "Above of …", "Below of …"
// for every other output in list order.
inline std::vector<std::string> position_options(std::string_view connector, const std::vector<NamedOutput>& outputs) {
  std::vector<std::string> options{std::string(automatic_output_position)};
  for (const auto& other : outputs) {
    if (other.connector == connector) {
      continue;
    }
    for (auto word : output_position_directions) {
      options.push_back(std::string(word) + std::string(output_position_joint) + other.name);
    }
  }
  return options;
}

// "Extend workspace", then "Mirror {name}" for every other output.
inline std::vector<std::string> mirror_options(std::string_view connector, const std::vector<NamedOutput>& outputs) {
  std::vector<std::string> options{std::string(extend_workspace_choice)};
  for (const auto& other : outputs) {
    if (other.connector != connector) {
      options.push_back(std::string(mirror_choice_prefix) + other.name);
    }
  }
  return options;
}

} // namespace settings
