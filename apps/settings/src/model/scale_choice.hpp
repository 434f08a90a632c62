#pragma once
// One row of a scale table: the label a person picks and the factor it sets.
// The Appearance and Displays tables share it.

#include <string_view>

namespace settings {

struct ScaleChoice {
  std::string_view label;
  double factor = 1.0;
};

} // namespace settings
