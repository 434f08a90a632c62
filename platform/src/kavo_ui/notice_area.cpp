/*
 * Places a notice centred near the bottom of an area, or near the top when the bottom spot alone
 * would overlap a rectangle to keep clear.
 */
#include <kavo_ui/notice_area.hpp>

#include <algorithm>

namespace kavo_ui {
namespace {

bool covers(const Rect& box, const std::optional<Rect>& kept) {
  return kept && box.intersect(*kept).area() > 0.0;
}

} // namespace

Rect notice_box(Rect area, Size size, double margin, std::optional<Rect> keep_clear) {
  const double width = std::max(0.0, std::min(size.width, area.width() - 2 * margin));
  const double x = area.x0 + std::max(margin, (area.width() - width) / 2);
  const Rect bottom{x, area.y1 - margin - size.height, x + width, area.y1 - margin};
  if (!covers(bottom, keep_clear)) {
    return bottom;
  }
  const Rect top{x, area.y0 + margin, x + width, area.y0 + margin + size.height};
  // With both spots covered, the notice goes back to the bottom despite the overlap.
  return covers(top, keep_clear) ? bottom : top;
}

} // namespace kavo_ui
