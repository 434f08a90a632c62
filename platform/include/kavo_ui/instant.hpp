#pragma once
// A point on the system's monotonic clock.

#include <chrono>
#include <compare>
#include <cstdint>

namespace kavo_ui {

struct Instant {
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;

  static Instant now() {
    auto d = std::chrono::steady_clock::now().time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
    return Instant{s.count(), static_cast<std::uint32_t>(ns.count())};
  }

  static Instant from_steady(std::chrono::steady_clock::time_point t) {
    auto d = t.time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
    return Instant{s.count(), static_cast<std::uint32_t>(ns.count())};
  }

  std::chrono::steady_clock::time_point to_steady() const {
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
  }

  // The instant `by` after this one.
  Instant after(std::chrono::nanoseconds by) const {
    return from_steady(to_steady() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(by));
  }

  // Earlier when the seconds are smaller, or equal with fewer nanoseconds.
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

} // namespace kavo_ui
