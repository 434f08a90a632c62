/*
 * Holds the built-in icons as vector shapes and turns an icon command into fill and stroke
 * commands. Each glyph function returns a list of parts in one shared design space, built from
 * small helpers for lines, arcs and rounded rectangles. A table maps icon codes to these glyphs,
 * and a code without an entry gets a placeholder. Icon::draw passes only the code to the scene;
 * icon_shapes later looks up the glyph, fits it into the icon's rectangle and gives every part the
 * icon's colour.
 */
#include <kavo_ui/icon.hpp>

#include <cmath>
#include <map>
#include <numbers>

namespace kavo_ui {

namespace {

using Glyph = std::vector<GlyphPart>;

// The width is in design units, like the coordinates of the shape.
GlyphPart outline(Shape shape, double width = 2.0) {
  return GlyphPart{std::move(shape), false, width};
}
// The zero width is not used: icon_shapes reads the width only of parts that are not filled.
GlyphPart solid(Shape shape) {
  return GlyphPart{std::move(shape), true, 0.0};
}

RoundedRect rounded(double x0, double y0, double x1, double y1, double radius) {
  return RoundedRect{Rect{x0, y0, x1, y1}, radius};
}

BezPath line(Point a, Point b) {
  return BezPath{}.move_to(a).line_to(b);
}

// The first point starts the path and the rest are joined to it. Without closed, the last point is
// not joined back to the first.
BezPath polyline(std::initializer_list<Point> points, bool closed = false) {
  BezPath p;
  bool first = true;
  for (Point pt : points) {
    if (first) {
      p.move_to(pt);
      first = false;
    } else {
      p.line_to(pt);
    }
  }
  if (closed) {
    p.close();
  }
  return p;
}

// Angles start at the right and y grows downwards: 0 is the rightmost point, 90 the lowest and -90
// the highest.
Point on_circle(Point c, double r, double degrees) {
  double a = degrees * std::numbers::pi / 180.0;
  return Point{c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// Appends an arc from `from` to `to` degrees (y grows downwards, so angles
// grow clockwise on screen) as cubic segments of at most 90 degrees; starts
// with a move when the path is empty.
void arc(BezPath& path, Point c, double r, double from, double to) {
  if (path.elements.empty()) {
    path.move_to(on_circle(c, r, from));
  } else {
    // A path already begun is joined to the start of the arc by a straight line, so an outline can
    // run on into an arc.
    path.line_to(on_circle(c, r, from));
  }
  // Rounds up so that no segment exceeds 90 degrees, beyond which a single cubic strays visibly
  // from the circle: 140 degrees become two segments of 70.
  int segments = static_cast<int>(std::ceil(std::abs(to - from) / 90.0));
  double step = (to - from) / segments;
  // The usual handle length for a cubic that follows a circle, as a share of the radius: about
  // 0.552 for 90 degrees. It takes the sign of the step, so arcs that run anticlockwise work too.
  double k = 4.0 / 3.0 * std::tan(step * std::numbers::pi / 180.0 / 4.0);
  for (int i = 0; i < segments; ++i) {
    double a0 = (from + step * i) * std::numbers::pi / 180.0;
    double a1 = (from + step * (i + 1)) * std::numbers::pi / 180.0;
    Point p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    Point p1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    // The handles lie along the circle's tangents at both ends, forward from p0 and back from p1,
    // so neighbouring segments meet without a corner.
    Point c1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
    Point c2{p1.x + k * r * std::sin(a1), p1.y - k * r * std::cos(a1)};
    path.curve_to(c1, c2, p1);
  }
}

BezPath arc_path(Point c, double r, double from, double to) {
  BezPath p;
  arc(p, c, r, from, to);
  return p;
}

// A filled arrowhead at the end of an arc that runs clockwise through `degrees`.
BezPath arrow_head(Point c, double r, double degrees) {
  double a = degrees * std::numbers::pi / 180.0;
  Point tip = on_circle(c, r, degrees);
  // The direction of clockwise travel at this angle; at 0 degrees it is (0, 1), straight down the
  // screen. The head points 2.6 ahead of the arc's end, and its base lies 1.2 behind it, reaching
  // 2.6 to either side.
  Point along{-std::sin(a), std::cos(a)};
  Point out{std::cos(a), std::sin(a)};
  return polyline({Point{tip.x + along.x * 2.6, tip.y + along.y * 2.6},
                   Point{tip.x - along.x * 1.2 + out.x * 2.6, tip.y - along.y * 1.2 + out.y * 2.6},
                   Point{tip.x - along.x * 1.2 - out.x * 2.6, tip.y - along.y * 1.2 - out.y * 2.6}},
                  true);
}

Glyph apps_grid() {
  return {solid(rounded(4, 4, 10.5, 10.5, 1.5)),
          solid(rounded(13.5, 4, 20, 10.5, 1.5)),
          solid(rounded(4, 13.5, 10.5, 20, 1.5)),
          solid(rounded(13.5, 13.5, 20, 20, 1.5))};
}

Glyph keyboard() {
  Glyph g{outline(rounded(2.5, 6, 21.5, 18, 2), 1.8)};
  // The centres are 3.2 apart and each key is 1.6 wide, which leaves gaps as wide as the keys.
  for (double x : {5.2, 8.4, 11.6, 14.8, 18.0}) {
    g.push_back(solid(Rect{x - 0.8, 8.8, x + 0.8, 10.4}));
  }
  // Shifted by 1.6, half the spacing, so these keys sit under the gaps of the row above.
  for (double x : {6.8, 10.0, 13.2, 16.4}) {
    g.push_back(solid(Rect{x - 0.8, 11.6, x + 0.8, 13.2}));
  }
  g.push_back(outline(line({8, 15.4}, {16, 15.4}), 1.6));
  return g;
}

Glyph key_combination() {
  return {outline(rounded(2.5, 5.5, 10.5, 13.5, 2), 1.8),
          outline(rounded(13.5, 5.5, 21.5, 13.5, 2), 1.8),
          outline(line({4, 18}, {20, 18}), 1.8)};
}

Glyph person() {
  return {outline(Circle{{12, 8}, 4}),
          outline(BezPath{}
                      .move_to({4.5, 20})
                      .curve_to({4.5, 15.5}, {8, 13.5}, {12, 13.5})
                      .curve_to({16, 13.5}, {19.5, 15.5}, {19.5, 20}))};
}

Glyph printer() {
  // The body is left open at the bottom between x = 7 and x = 17, exactly the width of the sheet
  // drawn over it, so no line crosses the paper.
  return {outline(polyline({{7, 8}, {7, 3.5}, {17, 3.5}, {17, 8}}), 1.8),
          outline(polyline({{7, 16.5},
                            {4.5, 16.5},
                            {3, 15},
                            {3, 9.5},
                            {4.5, 8},
                            {19.5, 8},
                            {21, 9.5},
                            {21, 15},
                            {19.5, 16.5},
                            {17, 16.5}}),
                  1.8),
          outline(Rect{7, 13, 17, 20.5}, 1.8),
          solid(Circle{{17.5, 11}, 1})};
}

Glyph globe() {
  return {outline(Circle{{12, 12}, 9}, 1.8),
          outline(BezPath{}.move_to({12, 3}).curve_to({7.5, 6.5}, {7.5, 17.5}, {12, 21}), 1.6),
          outline(BezPath{}.move_to({12, 3}).curve_to({16.5, 6.5}, {16.5, 17.5}, {12, 21}), 1.6),
          outline(line({3, 12}, {21, 12}), 1.6)};
}

Glyph wifi() {
  Point c{12, 19.5};
  // The three arcs share the dot's centre and span the quarter turn around straight up, from -135
  // to -45 degrees. Their radii grow in even steps of 4.5.
  return {outline(arc_path(c, 4.5, -135, -45)),
          outline(arc_path(c, 9, -135, -45)),
          outline(arc_path(c, 13.5, -135, -45)),
          solid(Circle{c, 1.7})};
}

Glyph bluetooth() {
  // One open stroke that crosses itself: the order of the points makes the figure, so they cannot
  // be sorted or regrouped.
  return {outline(polyline({{7, 7.5}, {17, 16.5}, {12, 21}, {12, 3}, {17, 7.5}, {7, 16.5}}))};
}

Glyph monitor() {
  return {outline(rounded(2.5, 4, 21.5, 16, 2), 1.8),
          outline(line({12, 16}, {12, 19.5}), 1.8),
          outline(line({8, 20}, {16, 20}), 1.8)};
}

Glyph battery() {
  // The level bar is part of the drawing and does not follow any real charge.
  return {outline(rounded(2.5, 7, 19, 17, 2), 1.8), solid(Rect{19.5, 10, 21.5, 14}), solid(Rect{5, 9.5, 13, 14.5})};
}

Glyph shield() {
  return {outline(BezPath{}
                      .move_to({12, 2.5})
                      .line_to({19.5, 5.5})
                      .line_to({19.5, 11})
                      .curve_to({19.5, 16}, {16, 19.5}, {12, 21.5})
                      .curve_to({8, 19.5}, {4.5, 16}, {4.5, 11})
                      .line_to({4.5, 5.5})
                      .close(),
                  1.8),
          outline(polyline({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}), 1.8)};
}

Glyph drive() {
  return {
      outline(rounded(3, 6, 21, 18, 2.5), 1.8), outline(line({3, 13}, {21, 13}), 1.6), solid(Circle{{17, 15.5}, 1})};
}

Glyph half_circle() {
  BezPath right;
  // Runs from the top clockwise through the right side to the bottom; closing the path adds the
  // straight edge down the middle.
  arc(right, {12, 12}, 9, -90, 90);
  right.close();
  return {outline(Circle{{12, 12}, 9}, 1.8), solid(right)};
}

Glyph accessibility() {
  return {solid(Circle{{12, 4.5}, 2}),
          outline(polyline({{5, 8}, {12, 9.5}, {19, 8}})),
          outline(line({12, 9.5}, {12, 14})),
          outline(polyline({{8.5, 21}, {12, 14}, {15.5, 21}}))};
}

Glyph info() {
  return {outline(Circle{{12, 12}, 9}, 1.8), solid(Circle{{12, 7.8}, 1.3}), outline(line({12, 11}, {12, 17}), 2.2)};
}

Glyph sync_arrows() {
  Point c{12, 12};
  // The second arc is the first turned by 180 degrees, and gaps of 40 degrees between them leave
  // room for the heads. Each head takes the end angle of its arc, so the two must be changed
  // together.
  return {outline(arc_path(c, 7.5, 195, 335)),
          solid(arrow_head(c, 7.5, 335)),
          outline(arc_path(c, 7.5, 15, 155)),
          solid(arrow_head(c, 7.5, 155))};
}

Glyph bell() {
  return {outline(BezPath{}
                      .move_to({6, 16.5})
                      .line_to({6, 11})
                      .curve_to({6, 7.5}, {8.5, 5}, {12, 5})
                      .curve_to({15.5, 5}, {18, 7.5}, {18, 11})
                      .line_to({18, 16.5})
                      .line_to({19.5, 18})
                      .line_to({4.5, 18})
                      .close(),
                  1.8),
          outline(BezPath{}.move_to({10, 20.5}).curve_to({10.7, 21.4}, {13.3, 21.4}, {14, 20.5}), 1.8),
          outline(line({12, 3}, {12, 5}), 1.8)};
}

Glyph download() {
  return {outline(line({12, 3.5}, {12, 14.5})),
          outline(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})),
          outline(polyline({{4, 15.5}, {4, 19.5}, {20, 19.5}, {20, 15.5}}))};
}

Glyph clock() {
  return {outline(Circle{{12, 12}, 9}, 1.8), outline(polyline({{12, 7}, {12, 12}, {15.5, 14}}))};
}

Glyph speaker() {
  Point c{12, 12};
  // The cone is closed because it is filled; the waves are arcs around 0 degrees, so they open to
  // the right of it.
  return {solid(polyline({{3.5, 9.5}, {7.5, 9.5}, {12, 5.5}, {12, 18.5}, {7.5, 14.5}, {3.5, 14.5}}, true)),
          outline(arc_path(c, 4, -45, 45), 1.8),
          outline(arc_path(c, 7.5, -50, 50), 1.8)};
}

Glyph placeholder() {
  return {outline(rounded(4, 4, 20, 20, 3), 1.5)};
}

// Built once, on the first call, and not changed afterwards, so references to its glyphs stay
// valid. A new glyph function has no effect until it is given a code here.
const std::map<std::uint8_t, Glyph>& glyphs() {
  static const std::map<std::uint8_t, Glyph> table = {
      {0, apps_grid()},    {2, keyboard()}, {3, key_combination()}, {4, person()},         {5, printer()},
      {6, globe()},        {7, wifi()},     {8, bluetooth()},       {9, monitor()},        {10, battery()},
      {11, shield()},      {56, drive()},   {66, half_circle()},    {67, accessibility()}, {70, info()},
      {71, sync_arrows()}, {73, bell()},    {76, download()},       {85, clock()},         {89, speaker()},
  };
  return table;
}

} // namespace

void Icon::draw(Scene& scene, const Affine& transform, std::uint8_t code, Color color, const Rect& square) {
  scene.draw_icon(transform, code, color, square);
}

// Tells a real glyph from the placeholder, which glyph returns without any sign that the code was
// not found.
bool Icon::is_known(std::uint8_t code) {
  return glyphs().contains(code);
}

const std::vector<GlyphPart>& Icon::glyph(std::uint8_t code) {
  // Kept outside the table, so the placeholder does not make any code count as known.
  static const Glyph fallback = placeholder();
  auto it = glyphs().find(code);
  return it == glyphs().end() ? fallback : it->second;
}

std::vector<SceneCommand> icon_shapes(const IconCommand& icon) {
  // The glyph fills the largest square centred in the icon's rectangle.
  double side = std::max(std::min(icon.square.width(), icon.square.height()), 0.0);
  // Half of the spare length goes on each side: a rectangle 40 wide and 20 high gives a side of 20
  // and moves the glyph right by 10. A rectangle turned inside out gives a side of 0.
  double x = icon.square.x0 + (icon.square.width() - side) / 2.0;
  double y = icon.square.y0 + (icon.square.height() - side) / 2.0;
  // Read from right to left: design units are scaled to the side, moved to the square, and only
  // then put through the icon's own transform. Another order would scale the offset as well.
  Affine place = icon.transform * Affine::translate(x, y) * Affine::scale(side / icon_design_size);
  std::vector<SceneCommand> out;
  // The parts keep the glyph's order, so later ones are drawn over earlier ones.
  for (const auto& part : Icon::glyph(icon.code)) {
    if (part.filled) {
      out.emplace_back(FillCommand{place, part.shape, Brush(icon.color)});
    } else {
      StrokeStyle style = StrokeStyle::with_width(part.stroke_width);
      // Round joins and caps soften the corners and the open ends of lines, and make a cap reach
      // past its end point by half the stroke width.
      style.join = LineJoin::Round;
      style.cap = LineCap::Round;
      out.emplace_back(StrokeCommand{place, part.shape, style, Brush(icon.color)});
    }
  }
  return out;
}

} // namespace kavo_ui
