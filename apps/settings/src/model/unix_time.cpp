/*
 * Truncates a clock reading to whole seconds, clamping negatives before the unsigned cast can wrap
 * them.
 */
#include "model/unix_time.hpp"

namespace settings {

std::uint64_t unix_time_secs(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

} // namespace settings
