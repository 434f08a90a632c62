#pragma once
// What a widget's draw receives besides the scene, transform, text renderer
// and theme.

#include <kavo_ui/geometry.hpp>

#include <optional>

namespace kavo_ui {

struct PaintContext {
  // Drawing outside this rectangle is not visible; none draws everything.
  std::optional<Rect> clip;
};

} // namespace kavo_ui
