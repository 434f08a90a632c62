#pragma once
// Small steps the checks of every kind are made of.

#include "live_checks/live_checks.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

namespace settings::live_checks {

inline CheckOutcome reject(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Passes a finite value from 0.0 to 1.0 inclusive.
inline CheckOutcome require_unit_interval(double value, std::string_view message) {
  return std::isfinite(value) && value >= 0.0 && value <= 1.0 ? CheckOutcome() : reject(message);
}

// Passes a text equal to one of `choices`: texts, or records whose text `projection` reads.
template <typename Choices, typename Projection = std::identity>
CheckOutcome
require_choice(const Choices& choices, std::string_view text, std::string_view message, Projection projection = {}) {
  auto matches = [&](const auto& choice) { return std::string_view(std::invoke(projection, choice)) == text; };
  return std::ranges::any_of(choices, matches) ? CheckOutcome() : reject(message);
}

} // namespace settings::live_checks
