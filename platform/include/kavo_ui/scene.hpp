#pragma once
// The scene a widget draws into: a recorded list of drawing commands in
// logical pixels. Tests read the recording; a renderer turns it into pixels.

#include <kavo_ui/color.hpp>
#include <kavo_ui/fwd.hpp>
#include <kavo_ui/geometry.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kavo_ui {

struct RoundedRect {
  Rect rect;
  double radius = 0.0; // clamped to half the shorter side when drawn
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

struct Circle {
  Point center;
  double radius = 0.0;
  friend bool operator==(const Circle&, const Circle&) = default;
};

struct MoveTo {
  Point to;
  friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct LineTo {
  Point to;
  friend bool operator==(const LineTo&, const LineTo&) = default;
};
struct QuadTo {
  Point control;
  Point to;
  friend bool operator==(const QuadTo&, const QuadTo&) = default;
};
struct CurveTo {
  Point control1;
  Point control2;
  Point to;
  friend bool operator==(const CurveTo&, const CurveTo&) = default;
};
struct ClosePath {
  friend bool operator==(const ClosePath&, const ClosePath&) = default;
};
using PathElement = std::variant<MoveTo, LineTo, QuadTo, CurveTo, ClosePath>;

// A path of straight and Bézier segments; the builders return the path so
// calls chain: BezPath{}.move_to(a).line_to(b).close().
struct BezPath {
  std::vector<PathElement> elements;

  BezPath& move_to(Point p);
  BezPath& line_to(Point p);
  BezPath& quad_to(Point control, Point p);
  BezPath& curve_to(Point control1, Point control2, Point p);
  BezPath& close();

  friend bool operator==(const BezPath&, const BezPath&) = default;
};

using Shape = std::variant<Rect, RoundedRect, Circle, BezPath>;

// The smallest rectangle holding the shape's points (control points of
// curves included), before any transform.
Rect bounding_box(const Shape& shape);

enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
enum class LineCap : std::uint8_t { Butt, Round, Square };

struct StrokeStyle {
  double width = 1.0;
  LineJoin join = LineJoin::Miter;
  LineCap cap = LineCap::Butt;
  double miter_limit = 4.0;
  std::vector<double> dash; // lengths on, off, on …; empty draws a solid line
  double dash_offset = 0.0;

  static StrokeStyle with_width(double width) {
    StrokeStyle s;
    s.width = width;
    return s;
  }
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// What paints a shape. Only solid colours exist today.
struct Brush {
  Color color;
  Brush() = default;
  Brush(Color c) : color(c) {} // NOLINT: a colour is a brush
  friend bool operator==(const Brush&, const Brush&) = default;
};

enum class FontWeight : std::uint16_t { Normal = 400, Medium = 500, Semibold = 600, Bold = 700 };

// How a text run is set: size in logical pixels, weight, and an optional
// width at which lines wrap (none: one line per '\n'-separated paragraph).
// With `ellipsize`, a paragraph wider than the max width is not wrapped but
// cut to one line that ends in an ellipsis; with `ellipsize_middle` too, the
// ellipsis stands in the middle of the line, so its start and its end show.
struct TextStyle {
  double size = 14.0;
  FontWeight weight = FontWeight::Normal;
  std::optional<double> max_width;
  bool ellipsize = false;
  bool ellipsize_middle = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct FillCommand {
  Affine transform;
  Shape shape;
  Brush brush;
};

struct StrokeCommand {
  Affine transform;
  Shape shape;
  StrokeStyle style;
  Brush brush;
};

// Text whose first line box has its top-left corner at `position`.
struct TextCommand {
  Affine transform;
  std::string text;
  TextStyle style;
  Color color;
  Point position;
};

// A glyph of the toolkit's icon set drawn into a square.
struct IconCommand {
  Affine transform;
  std::uint8_t code = 0;
  Color color;
  Rect square;
};

// Drawing after this is visible only inside the shape, until the matching pop.
struct PushClipCommand {
  Affine transform;
  Shape shape;
};

struct PopClipCommand {};

using SceneCommand =
    std::variant<FillCommand, StrokeCommand, TextCommand, IconCommand, PushClipCommand, PopClipCommand>;

class Scene {
public:
  void fill(const Affine& transform, const Shape& shape, const Brush& brush);
  void stroke(const StrokeStyle& style, const Affine& transform, const Shape& shape, const Brush& brush);
  void draw_text(const Affine& transform, std::string text, const TextStyle& style, Color color, Point position);
  void draw_icon(const Affine& transform, std::uint8_t code, Color color, const Rect& square);
  void push_clip(const Affine& transform, const Shape& shape);
  // A pop without an open clip is ignored, so one widget's mistake cannot
  // end another's clip.
  void pop_clip();

  const std::vector<SceneCommand>& commands() const { return recorded; }
  std::size_t clip_depth() const { return open_clips; }
  bool empty() const { return recorded.empty(); }
  void clear();

  // The recorded commands of one kind, in order.
  template <typename Command> std::vector<const Command*> all() const {
    std::vector<const Command*> found;
    for (const auto& c : recorded) {
      if (const auto* hit = std::get_if<Command>(&c)) {
        found.push_back(hit);
      }
    }
    return found;
  }

private:
  std::vector<SceneCommand> recorded;
  std::size_t open_clips = 0;
};

} // namespace kavo_ui
