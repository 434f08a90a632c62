#pragma once
// How long things have been on screen. The frame loop starts each frame with
// its time; a widget drawn under a key learns since when something under that
// key has been drawn in every frame, so a page built anew keeps the time of
// the controls it shows again, and a control that goes and comes back starts
// afresh. A widget still on its page but scrolled out of view is not drawn:
// it tells that it is there, so its time goes on from when it was first
// shown. A widget that changes by itself at a later instant asks for a frame
// then; the request holds for the frame that drew it.

#include <kavo_ui/instant.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavo_ui {

class ScreenTime {
public:
  // Forgets the keys the last frame did not draw, and the wakes it asked for.
  void begin_frame(Instant now);
  Instant now() const { return frame_time; }
  // Since when the key has been drawn in every frame up to this one; now for
  // a key the last frame did not draw.
  Instant shown_since(std::string_view key);
  // Something under the key is still there in this frame, drawn or not:
  // a key shown before keeps its time, which is answered; an unknown one
  // stays unknown, since what was never drawn was never seen.
  std::optional<Instant> keep(std::string_view key);
  // A drawn widget changes by itself at the instant.
  void wake_at(Instant at);
  // The soonest wake asked for since the frame began.
  std::optional<Instant> next_wake() const { return wake; }

private:
  Instant frame_time{};
  std::unordered_map<std::string, Instant> last_frame;
  std::unordered_map<std::string, Instant> this_frame;
  std::optional<Instant> wake;
};

} // namespace kavo_ui
