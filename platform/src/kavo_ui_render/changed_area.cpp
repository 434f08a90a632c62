/*
 * Compares two scenes command by command and turns the stretch where they differ into a few
 * rectangles to draw again. changed_area strips the equal commands at both ends with same_command,
 * add_all asks the caller's bounds about each command left over from both scenes, and add merges
 * the results into one list. A clip or a missing bound in that stretch gives no answer at all,
 * which callers must tell apart from an empty list.
 */
#include "changed_area.hpp"

#include <kavo_ui/render.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <type_traits>
#include <variant>

namespace kavo_ui {

bool same_command(const SceneCommand& a, const SceneCommand& b) {
  if (a.index() != b.index()) {
    return false;
  }
  return std::visit(
      [&](const auto& first) {
        using Command = std::decay_t<decltype(first)>;
        // Cannot throw, since the indexes were found equal above.
        const auto& second = std::get<Command>(b);
        if constexpr (std::is_same_v<Command, FillCommand>) {
          return first.transform == second.transform && first.shape == second.shape && first.brush == second.brush;
        } else if constexpr (std::is_same_v<Command, StrokeCommand>) {
          return first.transform == second.transform && first.shape == second.shape && first.style == second.style &&
                 first.brush == second.brush;
        } else if constexpr (std::is_same_v<Command, TextCommand>) {
          return first.transform == second.transform && first.text == second.text && first.style == second.style &&
                 first.color == second.color && first.position == second.position;
        } else if constexpr (std::is_same_v<Command, IconCommand>) {
          return first.transform == second.transform && first.code == second.code && first.color == second.color &&
                 first.square == second.square;
        } else if constexpr (std::is_same_v<Command, PushClipCommand>) {
          return first.transform == second.transform && first.shape == second.shape;
        } else {
          // Commands without a branch match by type alone; one that gains fields needs its own
          // branch, or a change in them goes unnoticed.
          return true;
        }
      },
      a);
}

} // namespace kavo_ui

namespace kavo_ui::render_detail {

namespace {

// More rectangles than this are merged into one: a clip of many costs more
// than the pixels it spares.
constexpr std::size_t most_rectangles = 8;

bool is_clip(const SceneCommand& command) {
  return std::holds_alternative<PushClipCommand>(command) || std::holds_alternative<PopClipCommand>(command);
}

bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

bool overlaps(const Rect& a, const Rect& b) {
  // Shared edges count as overlap, so x 0 to 10 and x 10 to 20 merge when their heights meet.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Adds the rectangle, merging it with those it touches.
void add(std::vector<Rect>& area, Rect rect) {
  for (auto it = area.begin(); it != area.end();) {
    if (overlaps(*it, rect)) {
      rect = rect.union_with(*it);
      it = area.erase(it);
      // The grown rectangle may now reach one already passed, so the search restarts. With x 0..1,
      // y 5..6 and x 4..5, y 0..9 in the list, adding x 0..4, y 0..1 misses the first, joins the
      // second and then covers the first. Each restart follows an erase, so the loop ends.
      it = area.begin();
    } else {
      ++it;
    }
  }
  area.push_back(rect);
  if (area.size() > most_rectangles) {
    Rect all = area.front();
    for (const auto& r : area) {
      all = all.union_with(r);
    }
    area.assign(1, all);
  }
}

bool add_all(std::vector<Rect>& area, std::span<const SceneCommand> changed, const PaintBounds& bounds) {
  for (const auto& command : changed) {
    // A changed clip also alters what unchanged commands after it show, which their own bounds
    // would not reveal.
    if (is_clip(command)) {
      return false;
    }
    auto painted = bounds(command);
    if (!painted || !finite(*painted)) {
      return false;
    }
    if (painted->width() > 0.0 && painted->height() > 0.0) {
      add(area, *painted);
    }
  }
  return true;
}

} // namespace

// The commands both scenes start and end with draw the same under the same
// clips (no clip command changed), so only those between can differ; what
// the unchanged ones draw over them is drawn again inside the area.
std::optional<std::vector<Rect>> changed_area(const Scene& shown, const Scene& next, const PaintBounds& bounds) {
  std::span<const SceneCommand> before(shown.commands());
  std::span<const SceneCommand> after(next.commands());
  auto [first_before, first_after] =
      std::mismatch(before.begin(), before.end(), after.begin(), after.end(), same_command);
  std::size_t head = static_cast<std::size_t>(first_before - before.begin());
  std::size_t tail = 0;
  // Subtracting head keeps the two ends from sharing a command. From [A] to [A, A], head is 1 and
  // nothing is left of the old scene, so tail stays 0 and the second A is the change.
  while (tail < before.size() - head && tail < after.size() - head &&
         same_command(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) {
    ++tail;
  }
  std::vector<Rect> area;
  // Old commands count as well as new ones: where something vanished or moved away, its former
  // pixels must be redrawn.
  if (!add_all(area, before.subspan(head, before.size() - head - tail), bounds) ||
      !add_all(area, after.subspan(head, after.size() - head - tail), bounds)) {
    return std::nullopt;
  }
  return area;
}

Rect transformed_bounds(const Affine& transform, const Rect& rect) {
  // All four corners are needed, as a rotation or skew can make any of them the outermost.
  const Point corners[] = {transform.apply(Point{rect.x0, rect.y0}),
                           transform.apply(Point{rect.x1, rect.y0}),
                           transform.apply(Point{rect.x0, rect.y1}),
                           transform.apply(Point{rect.x1, rect.y1})};
  Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const auto& p : corners) {
    out = out.union_with(Rect{p.x, p.y, p.x, p.y});
  }
  return out;
}

} // namespace kavo_ui::render_detail
