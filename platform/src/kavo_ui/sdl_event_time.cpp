#include "sdl_event_time.hpp"

namespace kavo_ui::sdl {

namespace {

// A server clock read a little after this one, coarser by a tick.
constexpr std::int64_t server_ahead_ms = 50;

std::uint32_t low_milliseconds(Instant at) {
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(at.to_steady().time_since_epoch());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(since.count()));
}

Instant earlier_by(Instant now, std::int64_t ms) {
  return now.after(std::chrono::milliseconds(-ms));
}

} // namespace

std::optional<Instant> from_server_time(std::uint32_t server_ms, Instant now) {
  // Both count milliseconds modulo 2^32: the difference wraps as they do.
  const auto age = static_cast<std::int32_t>(low_milliseconds(now) - server_ms);
  if (age < -server_ahead_ms ||
      age > std::chrono::duration_cast<std::chrono::milliseconds>(oldest_server_time).count()) {
    return std::nullopt;
  }
  return age <= 0 ? now : earlier_by(now, age);
}

Instant from_sdl_ticks(std::uint32_t stamp, std::uint32_t ticks_now, Instant now) {
  // A stamp after the tick count read later is of no event: now.
  const auto age = static_cast<std::int32_t>(ticks_now - stamp);
  return age <= 0 ? now : earlier_by(now, age);
}

} // namespace kavo_ui::sdl
