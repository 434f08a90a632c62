#pragma once
// Where the controls a person sees stand, and which of them moved: the
// tests that hold nothing moves under the pointer compare two looks.

#include <widget/widget.hpp>

#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace settings {

enum class InView { partly, wholly };

inline std::string describe(const kavo_ui::Rect& rect) {
  std::ostringstream text;
  text << std::setprecision(17) << "(" << rect.x0 << ", " << rect.y0 << ")";
  return text.str();
}

// The focusable controls with an id under `content` that show in `view`, by
// id, with where they stand.
inline std::map<std::string, kavo_ui::Rect>
controls_in(const kavo_ui::Widget& content, const kavo_ui::Rect& view, InView how) {
  std::map<std::string, kavo_ui::Rect> shown;
  std::function<void(const kavo_ui::Widget&)> visit = [&](const kavo_ui::Widget& widget) {
    const kavo_ui::Rect rect = widget.get_rect();
    const bool seen =
        how == InView::wholly ? rect.y0 >= view.y0 && rect.y1 <= view.y1 : rect.y1 > view.y0 && rect.y0 < view.y1;
    if (widget.is_focusable() && widget.id() && seen) {
      shown.emplace(*widget.id(), rect);
    }
    for (const auto* child : widget.children()) {
      visit(*child);
    }
  };
  visit(content);
  return shown;
}

// What moved by more than `slack`, or went, of the controls seen before.
inline std::vector<std::string> moved_between(const std::map<std::string, kavo_ui::Rect>& before,
                                              const std::map<std::string, kavo_ui::Rect>& after,
                                              double slack) {
  std::vector<std::string> moved;
  for (const auto& [id, rect] : before) {
    auto now = after.find(id);
    if (now == after.end()) {
      moved.push_back(id + " left the view");
    } else if (std::abs(now->second.x0 - rect.x0) > slack || std::abs(now->second.y0 - rect.y0) > slack) {
      moved.push_back(id + " " + describe(rect) + " → " + describe(now->second));
    }
  }
  return moved;
}

} // namespace settings
