#pragma once

#include <chrono>
#include <cstdint>

namespace settings {

// Whole seconds since the Unix epoch on the system clock; 0 before it.
std::uint64_t unix_time_secs(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace settings
