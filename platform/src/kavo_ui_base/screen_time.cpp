/*
 * Tracks since when each key has been on screen without a gap: begin_frame moves this frame's map
 * to last_frame, and a lookup carries a key's time over, so a key not looked up for a whole frame
 * starts anew.
 */
#include <kavo_ui/screen_time.hpp>

#include <utility>

namespace kavo_ui {

void ScreenTime::begin_frame(Instant now) {
  frame_time = now;
  last_frame = std::exchange(this_frame, {});
  wake.reset();
}

Instant ScreenTime::shown_since(std::string_view key) {
  if (auto since = keep(key)) {
    return *since;
  }
  this_frame.emplace(std::string(key), frame_time);
  return frame_time;
}

std::optional<Instant> ScreenTime::keep(std::string_view key) {
  std::string name(key);
  if (auto drawn = this_frame.find(name); drawn != this_frame.end()) {
    return drawn->second;
  }
  auto earlier = last_frame.find(name);
  if (earlier == last_frame.end()) {
    return std::nullopt;
  }
  this_frame.emplace(std::move(name), earlier->second);
  return earlier->second;
}

void ScreenTime::wake_at(Instant at) {
  // The earliest requested time wins, whatever the order of the calls.
  if (!wake || at < *wake) {
    wake = at;
  }
}

} // namespace kavo_ui
