#pragma once
// What a widget's draw receives besides the scene, transform, text renderer
// and theme.

#include <kavo_ui/geometry.hpp>

#include <optional>

namespace kavo_ui {

class ScreenTime;

struct PaintContext {
  // Drawing outside this rectangle is not visible; none draws everything.
  std::optional<Rect> clip;
  // Whether a focused control draws its focus ring: the window shows it
  // once the keyboard is in use, not after a click.
  bool focus_visible = true;
  // The frame's record of what has been on screen since when; none where
  // nothing keeps one (a drawing outside the frame loop).
  ScreenTime* screen_time = nullptr;
};

} // namespace kavo_ui
