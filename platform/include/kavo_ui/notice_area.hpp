#pragma once
// Where the window's notices stand. A widget that lays out the window's
// parts (the application shell) names the area a notice may cover: the
// content beside the navigation, so a notice never hides the sections a
// person picks from. Within it a notice keeps clear of the control the
// person just used.

#include <kavo_ui/geometry.hpp>

#include <optional>

namespace kavo_ui {

class NoticeArea {
public:
  virtual ~NoticeArea() = default;
  // The area in window coordinates (logical pixels); none while it is not
  // shown, and a notice then keeps to the window.
  virtual std::optional<Rect> notice_area() const = 0;
};

// The box of a notice of `size` in `area`: centred at the area's bottom,
// `margin` in from its edges; at its top instead when the bottom would
// cover `keep_clear` and the top would not. A notice wider than the area
// keeps to its width.
Rect notice_box(Rect area, Size size, double margin, std::optional<Rect> keep_clear);

} // namespace kavo_ui
