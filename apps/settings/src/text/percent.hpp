#pragma once
// Levels that the panes show as percents.

#include <cmath>

namespace settings {

// A level (1 is everything) as a whole percent, halves away from zero.
inline long whole_percent(double level) {
  return std::lround(level * 100.0);
}

} // namespace settings
