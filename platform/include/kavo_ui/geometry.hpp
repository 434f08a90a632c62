#pragma once
// Geometry of the toolkit: points, sizes, rectangles in logical pixels and
// the affine transform passed to drawing.

#include <algorithm>
#include <array>
#include <cmath>

namespace kavo_ui {

struct Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  static Rect from_origin_size(Point origin, Size size) {
    return Rect{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  double area() const { return width() * height(); }
  Point origin() const { return Point{x0, y0}; }
  Size size() const { return Size{width(), height()}; }

  // Half-open: x0 <= x < x1 and y0 <= y < y1. A coordinate that is not a
  // number compares false and so is outside.
  bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }

  // The larger x0/y0 and the smaller x1/y1, then x1/y1 raised to at least
  // x0/y0, so rectangles that only share an edge intersect with area 0.
  Rect intersect(const Rect& other) const {
    double nx0 = std::max(x0, other.x0);
    double ny0 = std::max(y0, other.y0);
    double nx1 = std::min(x1, other.x1);
    double ny1 = std::min(y1, other.y1);
    return Rect{nx0, ny0, std::max(nx1, nx0), std::max(ny1, ny0)};
  }

  Rect union_with(const Rect& other) const {
    return Rect{std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
  }

  Rect inset(double dx, double dy) const { return Rect{x0 + dx, y0 + dy, x1 - dx, y1 - dy}; }
  Rect translated(double dx, double dy) const { return Rect{x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a*x + c*y + e, y' = b*x + d*y + f (the column order of a 2D affine).
struct Affine {
  std::array<double, 6> coeffs{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

  static Affine identity() { return Affine{}; }
  static Affine translate(double dx, double dy) { return Affine{{1.0, 0.0, 0.0, 1.0, dx, dy}}; }
  static Affine scale(double s) { return Affine{{s, 0.0, 0.0, s, 0.0, 0.0}}; }

  Point apply(Point p) const {
    const auto& m = coeffs;
    return Point{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
  }

  // this * other: apply other first, then this.
  Affine operator*(const Affine& other) const {
    const auto& a = coeffs;
    const auto& b = other.coeffs;
    return Affine{{a[0] * b[0] + a[2] * b[1],
                   a[1] * b[0] + a[3] * b[1],
                   a[0] * b[2] + a[2] * b[3],
                   a[1] * b[2] + a[3] * b[3],
                   a[0] * b[4] + a[2] * b[5] + a[4],
                   a[1] * b[4] + a[3] * b[5] + a[5]}};
  }

  friend bool operator==(const Affine&, const Affine&) = default;
};

} // namespace kavo_ui
