/*
 * Builds vector paths, computes boxes around shapes and records drawing calls as a list of
 * commands in the order they were made. Nothing is drawn here; each Scene method appends one
 * command with its own transform. The clip methods share a count of open clips, which keeps a pop
 * without a matching push out of the list.
 */
#include <kavo_ui/scene.hpp>

#include <algorithm>
#include <limits>

namespace kavo_ui {

BezPath& BezPath::move_to(Point p) {
  elements.emplace_back(MoveTo{p});
  return *this;
}

BezPath& BezPath::line_to(Point p) {
  elements.emplace_back(LineTo{p});
  return *this;
}

BezPath& BezPath::quad_to(Point control, Point p) {
  elements.emplace_back(QuadTo{control, p});
  return *this;
}

BezPath& BezPath::curve_to(Point control1, Point control2, Point p) {
  elements.emplace_back(CurveTo{control1, control2, p});
  return *this;
}

BezPath& BezPath::close() {
  elements.emplace_back(ClosePath{});
  return *this;
}

namespace {

struct Bounds {
  // Starts inside out, so the first point added sets all four edges.
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();

  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // The edges are still inverted if no point was added; an empty path then gives a default Rect
  // instead of infinite edges.
  Rect rect() const { return x0 > x1 ? Rect{} : Rect{x0, y0, x1, y1}; }
};

Rect path_bounds(const BezPath& path) {
  Bounds b;
  for (const auto& el : path.elements) {
    if (const auto* m = std::get_if<MoveTo>(&el)) {
      b.add(m->to);
    } else if (const auto* l = std::get_if<LineTo>(&el)) {
      b.add(l->to);
    } else if (const auto* q = std::get_if<QuadTo>(&el)) {
      // Control points count too. A curve stays within the hull of its points, so the box encloses
      // it but can be too large: from (0, 0) over (50, 100) to (100, 0) the box reaches 100, the
      // curve only 50.
      b.add(q->control);
      b.add(q->to);
    } else if (const auto* c = std::get_if<CurveTo>(&el)) {
      b.add(c->control1);
      b.add(c->control2);
      b.add(c->to);
    }
  }
  return b.rect();
}

} // namespace

Rect bounding_box(const Shape& shape) {
  // The box is in the shape's own coordinates, before a transform and without any stroke width.
  if (const auto* r = std::get_if<Rect>(&shape)) {
    return *r;
  }
  if (const auto* rr = std::get_if<RoundedRect>(&shape)) {
    return rr->rect;
  }
  if (const auto* c = std::get_if<Circle>(&shape)) {
    return Rect{c->center.x - c->radius, c->center.y - c->radius, c->center.x + c->radius, c->center.y + c->radius};
  }
  return path_bounds(std::get<BezPath>(shape));
}

void Scene::fill(const Affine& transform, const Shape& shape, const Brush& brush) {
  recorded.emplace_back(FillCommand{transform, shape, brush});
}

void Scene::stroke(const StrokeStyle& style, const Affine& transform, const Shape& shape, const Brush& brush) {
  recorded.emplace_back(StrokeCommand{transform, shape, style, brush});
}

void Scene::draw_text(const Affine& transform, std::string text, const TextStyle& style, Color color, Point position) {
  recorded.emplace_back(TextCommand{transform, std::move(text), style, color, position});
}

void Scene::draw_icon(const Affine& transform, std::uint8_t code, Color color, const Rect& square) {
  recorded.emplace_back(IconCommand{transform, code, color, square});
}

void Scene::push_clip(const Affine& transform, const Shape& shape) {
  recorded.emplace_back(PushClipCommand{transform, shape});
  ++open_clips;
}

void Scene::pop_clip() {
  if (open_clips == 0) {
    return;
  }
  recorded.emplace_back(PopClipCommand{});
  --open_clips;
}

void Scene::clear() {
  recorded.clear();
  // Has to be reset along with the list, or a later pop_clip would record a pop whose push is
  // gone.
  open_clips = 0;
}

} // namespace kavo_ui
