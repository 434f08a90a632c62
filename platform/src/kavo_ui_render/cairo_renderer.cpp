/*
 * Replays a scene's drawing commands onto a Cairo image surface, owned by the renderer or laid
 * over the caller's pixels, and turns finished images into PNG files. All rendering goes through
 * draw, which checks the options, prepares the surface, paints the background and runs the
 * commands in order. For a partial redraw, the bounds of the changed commands become a clip in
 * device pixels, and commands that cannot reach it are skipped. That relies on the surface still
 * holding the previous frame, which the state tracks. Commands with unusable numbers are skipped
 * one by one, so they do not spoil the rest.
 */
#include <kavo_ui/icon.hpp>
#include <kavo_ui/render.hpp>

#include "changed_area.hpp"
#include "pango_layout.hpp"
#include "text_layouts.hpp"

#include <atomic_file/atomic_file.hpp>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string_view>

namespace kavo_ui {

namespace {

// Larger surfaces are refused rather than allocated (about 1 GiB at this size).
constexpr int max_side = 16384;

bool finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Checks every coordinate and radius of the shape, as a single NaN or infinity would make the
// whole path meaningless.
bool finite(const Shape& shape) {
  if (const auto* r = std::get_if<Rect>(&shape)) {
    return finite(*r);
  }
  if (const auto* rr = std::get_if<RoundedRect>(&shape)) {
    return finite(rr->rect) && std::isfinite(rr->radius);
  }
  if (const auto* c = std::get_if<Circle>(&shape)) {
    return finite(c->center) && std::isfinite(c->radius);
  }
  for (const auto& el : std::get<BezPath>(shape).elements) {
    bool ok = std::visit(
        [](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, MoveTo> || std::is_same_v<T, LineTo>) {
            return finite(e.to);
          } else if constexpr (std::is_same_v<T, QuadTo>) {
            return finite(e.control) && finite(e.to);
          } else if constexpr (std::is_same_v<T, CurveTo>) {
            return finite(e.control1) && finite(e.control2) && finite(e.to);
          } else {
            // Closing a path carries no coordinates, so there is nothing to check.
            return true;
          }
        },
        el);
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Cairo puts the whole context into an error state on a matrix it cannot
// invert, so such a command is skipped instead.
bool usable(const Affine& t) {
  const auto& m = t.coeffs;
  for (double v : m) {
    if (!std::isfinite(v)) {
      return false;
    }
  }
  // The determinant is the factor by which areas grow. A scale of 0.001 on both axes gives 1e-6
  // and passes; 1e-7 gives 1e-14 and counts as not invertible.
  double det = m[0] * m[3] - m[1] * m[2];
  return std::isfinite(det) && std::abs(det) > 1e-12;
}

cairo_matrix_t to_cairo(const Affine& t) {
  cairo_matrix_t m;
  const auto& c = t.coeffs;
  // The coefficients are passed in Cairo's own order: xx, yx, xy, yy, then the translation.
  cairo_matrix_init(&m, c[0], c[1], c[2], c[3], c[4], c[5]);
  return m;
}

void set_color(cairo_t* cr, const Color& c) {
  // The comparison is false for NaN, so NaN becomes 0 as negative values do.
  auto unit = [](float v) { return v > 0.0F ? std::min(static_cast<double>(v), 1.0) : 0.0; };
  cairo_set_source_rgba(cr, unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

void rounded_rect_path(cairo_t* cr, const Rect& r, double radius) {
  double w = r.width();
  double h = r.height();
  // A 40 by 20 rectangle with radius 50 gets radius 10. The inner max keeps the upper bound at 0
  // or more for a rectangle with negative sides, since clamp requires ordered bounds.
  double rad = std::clamp(radius, 0.0, std::max(std::min(w, h) / 2.0, 0.0));
  if (rad <= 0.0) {
    cairo_rectangle(cr, r.x0, r.y0, w, h);
    return;
  }
  constexpr double pi = std::numbers::pi;
  // Without a new sub-path, Cairo would draw a line from any current point to the start of the
  // first arc.
  cairo_new_sub_path(cr);
  // The four arcs run from the top right corner round to the top left; Cairo adds the straight
  // sides between them by itself.
  cairo_arc(cr, r.x1 - rad, r.y0 + rad, rad, -pi / 2.0, 0.0);
  cairo_arc(cr, r.x1 - rad, r.y1 - rad, rad, 0.0, pi / 2.0);
  cairo_arc(cr, r.x0 + rad, r.y1 - rad, rad, pi / 2.0, pi);
  cairo_arc(cr, r.x0 + rad, r.y0 + rad, rad, pi, 3.0 * pi / 2.0);
  cairo_close_path(cr);
}

void bez_path(cairo_t* cr, const BezPath& path) {
  // The last point is tracked here because a quadratic segment needs its start to become a cubic,
  // and closing a path returns to where the sub-path began.
  Point last;
  Point start;
  for (const auto& el : path.elements) {
    if (const auto* m = std::get_if<MoveTo>(&el)) {
      cairo_move_to(cr, m->to.x, m->to.y);
      last = start = m->to;
    } else if (const auto* l = std::get_if<LineTo>(&el)) {
      cairo_line_to(cr, l->to.x, l->to.y);
      last = l->to;
    } else if (const auto* q = std::get_if<QuadTo>(&el)) {
      // With no current point, Cairo would start the curve at its first control point instead.
      if (!cairo_has_current_point(cr)) {
        cairo_move_to(cr, last.x, last.y);
      }
      // A quadratic segment is the cubic with controls 2/3 of the way to
      // the quadratic control.
      Point c1{last.x + 2.0 / 3.0 * (q->control.x - last.x), last.y + 2.0 / 3.0 * (q->control.y - last.y)};
      // On one axis, start 0, control 3 and end 6 give cubic controls 2 and 4.
      Point c2{q->to.x + 2.0 / 3.0 * (q->control.x - q->to.x), q->to.y + 2.0 / 3.0 * (q->control.y - q->to.y)};
      cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, q->to.x, q->to.y);
      last = q->to;
    } else if (const auto* c = std::get_if<CurveTo>(&el)) {
      if (!cairo_has_current_point(cr)) {
        cairo_move_to(cr, last.x, last.y);
      }
      cairo_curve_to(cr, c->control1.x, c->control1.y, c->control2.x, c->control2.y, c->to.x, c->to.y);
      last = c->to;
    } else {
      cairo_close_path(cr);
      // After closing, drawing goes on from the start of the sub-path, and a following curve must
      // be computed from there.
      last = start;
    }
  }
}

void shape_path(cairo_t* cr, const Shape& shape) {
  // Drops any path left in the context, so that the shape stands alone.
  cairo_new_path(cr);
  if (const auto* r = std::get_if<Rect>(&shape)) {
    cairo_rectangle(cr, r->x0, r->y0, r->width(), r->height());
  } else if (const auto* rr = std::get_if<RoundedRect>(&shape)) {
    rounded_rect_path(cr, rr->rect, rr->radius);
  } else if (const auto* c = std::get_if<Circle>(&shape)) {
    // A circle without a positive radius leaves the path empty: it paints nothing, and as a clip
    // it hides everything.
    if (c->radius > 0.0) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, c->center.x, c->center.y, c->radius, 0.0, 2.0 * std::numbers::pi);
      cairo_close_path(cr);
    }
  } else {
    bez_path(cr, std::get<BezPath>(shape));
  }
}

cairo_line_join_t to_cairo(LineJoin j) {
  switch (j) {
  case LineJoin::Round:
    return CAIRO_LINE_JOIN_ROUND;
  case LineJoin::Bevel:
    return CAIRO_LINE_JOIN_BEVEL;
  case LineJoin::Miter:
    break;
  }
  // Miter and any value outside the enum end up here.
  return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t to_cairo(LineCap c) {
  switch (c) {
  case LineCap::Round:
    return CAIRO_LINE_CAP_ROUND;
  case LineCap::Square:
    return CAIRO_LINE_CAP_SQUARE;
  case LineCap::Butt:
    break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

// Cairo refuses (and then stops drawing) negative dashes or dashes that are
// all zero; such a dash draws a solid line instead.
bool usable_dash(const std::vector<double>& dash) {
  double total = 0.0;
  for (double d : dash) {
    if (!std::isfinite(d) || d < 0.0) {
      return false;
    }
    // Zeros are allowed next to a positive entry: {4, 0} passes, while {0, 0} sums to 0 and is
    // refused.
    total += d;
  }
  return total > 0.0;
}

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

// A picture may replace a picture, never another file: the path may come
// from an agent, and a typing mistake must not wipe a document.
std::expected<void, std::string> replaceable_by_png(const std::filesystem::path& path) {
  std::error_code error;
  // The link itself is examined, not its target, so a symbolic link is refused even when it points
  // to a PNG.
  auto status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return {};
  }
  std::string head(png_signature.size(), '\0');
  bool is_png = false;
  if (!error && status.type() == std::filesystem::file_type::regular) {
    std::ifstream in(path, std::ios::binary);
    // A file shorter than the signature fails the read and counts as no PNG, so an empty file is
    // not replaced either.
    is_png = in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == png_signature;
  }
  if (!is_png) {
    return std::unexpected(path.string() + " exists and is not a PNG image; it was left as it is");
  }
  return {};
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo hands over the encoded PNG in pieces; closure is the string that encode_png passed in,
  // and each piece goes to its end.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Logical rectangles as whole device pixels, with a pixel more on each
// side for the edges that antialiasing softens, inside the image.
std::vector<Rect> device_area(const std::vector<Rect>& area, const RenderOptions& options) {
  std::vector<Rect> device;
  device.reserve(area.size());
  for (const auto& r : area) {
    // At scale 1.5, an edge pair of 10.2 and 20.4 becomes 15.3 and 30.6, rounds outward to 15 and
    // 31, and ends as 14 and 32.
    Rect grown{std::floor(r.x0 * options.scale) - 1.0,
               std::floor(r.y0 * options.scale) - 1.0,
               std::ceil(r.x1 * options.scale) + 1.0,
               std::ceil(r.y1 * options.scale) + 1.0};
    device.push_back(
        grown.intersect(Rect{0.0, 0.0, static_cast<double>(options.width), static_cast<double>(options.height)}));
  }
  return device;
}

} // namespace

// What survives between frames: the surface, its context, the text layouts and the options of the
// last complete frame. The context belongs to the surface and is replaced for every frame, while
// the surface and the layouts are kept so that a following frame can reuse them.
struct CairoRenderer::State {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  pango_detail::TextLayouts layouts;
  // The linear part of the transform the layouts' context was last given:
  // giving it again would lay every kept layout out anew.
  std::optional<std::array<double, 4>> text_matrix;
  // Maps logical to device pixels. It has no value until draw sets it, which must happen before
  // any command runs.
  cairo_matrix_t base;
  // The surface lies over the caller's memory, which must stay valid for as long as the surface is
  // drawn to.
  bool borrowed = false;
  // The surface holds a whole frame drawn with these options.
  bool drawn = false;
  RenderOptions drawn_options;

  State() = default;
  ~State() { drop_surface(); }
  // A copy would destroy the same Cairo objects twice.
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void drop_surface() {
    if (cr != nullptr) {
      cairo_destroy(cr);
      // The pointers are cleared so that a second call, such as the destructor's after a failed
      // creation, does nothing.
      cr = nullptr;
    }
    if (surface != nullptr) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
  }

  // Reuses the surface when it has the size and, for the caller's pixels,
  // the same memory; an owned surface never stands for the caller's or back.
  bool reusable(int width, int height, std::uint8_t* pixels, int stride) const {
    return surface != nullptr && cairo_image_surface_get_width(surface) == width &&
           cairo_image_surface_get_height(surface) == height && borrowed == (pixels != nullptr) &&
           (pixels == nullptr ||
            (cairo_image_surface_get_data(surface) == pixels && cairo_image_surface_get_stride(surface) == stride));
  }

  std::expected<void, std::string> ensure_surface(int width, int height, std::uint8_t* pixels, int stride) {
    if (reusable(width, height, pixels, stride)) {
      // A new context sheds the clip, the matrix and any error left from the last frame; the
      // pixels stay, which partial redraws depend on.
      cairo_destroy(cr);
      cr = cairo_create(surface);
      return {};
    }
    drop_surface();
    borrowed = pixels != nullptr;
    surface = borrowed ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride)
                       : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports a failed creation through the status of the surface it returns, not through a
    // null pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      std::string error = cairo_status_to_string(cairo_surface_status(surface));
      // The message is taken first; then the failed surface is removed so that a later frame
      // cannot reuse it.
      drop_surface();
      return std::unexpected("could not create a " + std::to_string(width) + "x" + std::to_string(height) +
                             " drawing surface: " + error);
    }
    cr = cairo_create(surface);
    return {};
  }

  void with_transform(const Affine& t) {
    // Starting from base keeps transforms from piling up. The command's transform applies first,
    // then the scale: a shift by 10 at scale 2 moves 20 device pixels.
    cairo_set_matrix(cr, &base);
    cairo_matrix_t m = to_cairo(t);
    cairo_transform(cr, &m);
  }

  void fill(const FillCommand& c) {
    if (!usable(c.transform) || !finite(c.shape)) {
      return;
    }
    cairo_save(cr);
    with_transform(c.transform);
    // Cairo converts points as they are added to the path, so the transform has to be set before
    // this.
    shape_path(cr, c.shape);
    set_color(cr, c.brush.color);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  void stroke(const StrokeCommand& c) {
    const auto& s = c.style;
    // Without a positive width there is nothing to paint; stroke_bounds applies the same test, and
    // the two must agree.
    if (!usable(c.transform) || !finite(c.shape) || !std::isfinite(s.width) || s.width <= 0.0) {
      return;
    }
    cairo_save(cr);
    with_transform(c.transform);
    shape_path(cr, c.shape);
    set_color(cr, c.brush.color);
    cairo_set_line_width(cr, s.width);
    cairo_set_line_join(cr, to_cairo(s.join));
    cairo_set_line_cap(cr, to_cairo(s.cap));
    // Values below 1 or not finite are raised to 1, the smallest ratio a miter can have.
    cairo_set_miter_limit(cr, std::isfinite(s.miter_limit) && s.miter_limit >= 1.0 ? s.miter_limit : 1.0);
    if (!s.dash.empty() && usable_dash(s.dash)) {
      cairo_set_dash(
          cr, s.dash.data(), static_cast<int>(s.dash.size()), std::isfinite(s.dash_offset) ? s.dash_offset : 0.0);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void follow_text_matrix() {
    cairo_matrix_t now;
    cairo_get_matrix(cr, &now);
    std::array<double, 4> linear{now.xx, now.yx, now.xy, now.yy};
    // Moving text changes just the translation, which is not compared, so scrolling keeps the
    // layouts; a new scale or rotation updates the context.
    if (text_matrix != linear) {
      pango_cairo_update_context(cr, layouts.context());
      text_matrix = linear;
    }
  }

  void text(const TextCommand& c) {
    if (!usable(c.transform) || !finite(c.position) || c.text.empty()) {
      return;
    }
    cairo_save(cr);
    with_transform(c.transform);
    // Must come before the layout is fetched, so that the layout is made for the current matrix.
    follow_text_matrix();
    PangoLayout* layout = layouts.layout(c.text, c.style);
    set_color(cr, c.color);
    // Pango takes the current point as the top left corner of the layout, not as the baseline.
    cairo_move_to(cr, c.position.x, c.position.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }

  void icon(const IconCommand& c) {
    if (!usable(c.transform) || !finite(c.square)) {
      return;
    }
    // The icon is broken down into plain fills and strokes, each of which makes its own checks and
    // saves its own state.
    for (const auto& part : icon_shapes(c)) {
      if (const auto* f = std::get_if<FillCommand>(&part)) {
        fill(*f);
      } else if (const auto* s = std::get_if<StrokeCommand>(&part)) {
        stroke(*s);
      }
    }
  }

  // What the command may paint, in logical pixels; see PaintBounds.
  std::optional<Rect> paint_bounds(const SceneCommand& command) {
    if (const auto* f = std::get_if<FillCommand>(&command)) {
      if (!usable(f->transform) || !finite(f->shape)) {
        // An empty rectangle means that nothing is painted, in line with fill skipping the
        // command; no value at all means that the bounds are unknown.
        return Rect{};
      }
      return render_detail::transformed_bounds(f->transform, bounding_box(f->shape));
    }
    if (const auto* k = std::get_if<StrokeCommand>(&command)) {
      return stroke_bounds(*k);
    }
    if (const auto* t = std::get_if<TextCommand>(&command)) {
      return text_bounds(*t);
    }
    if (const auto* i = std::get_if<IconCommand>(&command)) {
      if (!usable(i->transform) || !finite(i->square)) {
        return Rect{};
      }
      std::optional<Rect> all;
      for (const auto& part : icon_shapes(*i)) {
        auto painted = paint_bounds(part);
        if (!painted) {
          // One part with unknown bounds makes the whole icon's bounds unknown.
          return std::nullopt;
        }
        // The first part is taken as it is, because joining it with an empty rectangle would
        // stretch the bounds to the origin.
        all = all ? all->union_with(*painted) : *painted;
      }
      return all.value_or(Rect{});
    }
    return std::nullopt;
  }

  // A miter reaches out at most the limit times half the width; a square
  // cap half the diagonal of its square.
  static std::optional<Rect> stroke_bounds(const StrokeCommand& c) {
    const auto& s = c.style;
    if (!usable(c.transform) || !finite(c.shape) || !std::isfinite(s.width) || s.width <= 0.0) {
      return Rect{};
    }
    double limit = std::isfinite(s.miter_limit) && s.miter_limit >= 1.0 ? s.miter_limit : 1.0;
    // Width 4 with limit 10 reaches 20 out; with limit 1 the square cap decides, at about 2.83.
    double reach = s.width / 2.0 * std::max(limit, std::numbers::sqrt2);
    // A negative inset grows the box. It is grown before the transform, because the line width is
    // scaled along with the shape.
    return render_detail::transformed_bounds(c.transform, bounding_box(c.shape).inset(-reach, -reach));
  }

  std::optional<Rect> text_bounds(const TextCommand& c) {
    if (!usable(c.transform) || !finite(c.position) || c.text.empty()) {
      return Rect{};
    }
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layouts.layout(c.text, c.style), &ink, &logical);
    auto box = [&c](const PangoRectangle& r) {
      // Pango counts in units of 1/PANGO_SCALE, so the extents are divided to get pixels; with its
      // 1024, 2048 units are 2 pixels.
      double x = c.position.x + static_cast<double>(r.x) / PANGO_SCALE;
      double y = c.position.y + static_cast<double>(r.y) / PANGO_SCALE;
      return Rect{
          x, y, x + static_cast<double>(r.width) / PANGO_SCALE, y + static_cast<double>(r.height) / PANGO_SCALE};
    };
    // The toolkit's own icon glyphs may stroke a little past their box.
    const double reach = std::max(2.0, c.style.size * 0.15);
    // Both boxes are needed, as slanted or overhanging glyphs can leave the logical box, and the
    // logical box can be larger than the ink.
    return render_detail::transformed_bounds(c.transform, box(ink).union_with(box(logical)).inset(-reach, -reach));
  }

  // Whether the command may paint inside the area (device pixels); clips
  // always count, so that pushes and pops stay paired.
  bool reaches(const SceneCommand& command, const std::vector<Rect>& area, double scale) {
    if (std::holds_alternative<PushClipCommand>(command) || std::holds_alternative<PopClipCommand>(command)) {
      return true;
    }
    auto painted = paint_bounds(command);
    if (!painted) {
      // Unknown bounds count as reaching the area: drawing too much costs time, drawing too little
      // leaves a hole.
      return true;
    }
    Rect device{painted->x0 * scale, painted->y0 * scale, painted->x1 * scale, painted->y1 * scale};
    return std::any_of(area.begin(), area.end(), [&device](const Rect& r) {
      // Touching edges count as an overlap, so a command that ends exactly where the area starts
      // is still drawn.
      return device.x0 <= r.x1 && r.x0 <= device.x1 && device.y0 <= r.y1 && r.y0 <= device.y1;
    });
  }

  // Every push saves the state, so a pop is a restore. A clip that cannot
  // be used still saves, so that its pop stays paired.
  void push_clip(const PushClipCommand& c) {
    cairo_save(cr);
    if (!usable(c.transform) || !finite(c.shape)) {
      cairo_set_matrix(cr, &base);
      cairo_new_path(cr);
      // An empty clip hides everything up to the matching pop, rather than letting content spill
      // out unclipped.
      cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
      return;
    }
    with_transform(c.transform);
    shape_path(cr, c.shape);
    cairo_clip(cr);
    // The clip keeps its place when the matrix is reset, and it narrows the clips already in
    // force.
    cairo_set_matrix(cr, &base);
  }
};

CairoRenderer::CairoRenderer() : state(std::make_unique<State>()) {
}

CairoRenderer::~CairoRenderer() = default;

std::expected<void, std::string> CairoRenderer::render(const Scene& scene, const RenderOptions& options) {
  // Null pixels select a surface that the renderer owns.
  return draw(scene, options, nullptr, 0, nullptr);
}

std::expected<void, std::string>
CairoRenderer::render_into(const Scene& scene, const RenderOptions& options, std::uint8_t* pixels, int stride) {
  if (pixels == nullptr) {
    return std::unexpected("there are no pixels to draw into");
  }
  bool sized = options.width > 0 && options.width <= max_side;
  // Rows for 100 pixels need at least 400 bytes. A width out of range skips this test, so that
  // draw reports the size as the error.
  if (sized && (stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, options.width) || stride % 4 != 0)) {
    return std::unexpected("rows of " + std::to_string(stride) + " bytes cannot hold " + std::to_string(options.width) +
                           " pixels");
  }
  return draw(scene, options, pixels, stride, nullptr);
}

// Redraws just the places where the two scenes differ. The caller must pass as shown the scene
// last drawn into these pixels, and must not have altered them since; otherwise old content
// remains outside the redrawn area.
std::expected<DrawnArea, std::string> CairoRenderer::render_changes_into(
    const Scene& shown, const Scene& scene, const RenderOptions& options, std::uint8_t* pixels, int stride) {
  auto whole = [&]() -> std::expected<DrawnArea, std::string> {
    if (auto drawn = render_into(scene, options, pixels, stride); !drawn) {
      return std::unexpected(drawn.error());
    }
    return DrawnArea{};
  };
  // A changed size, memory, scale or background, or a last frame that failed, leaves nothing to
  // build on, so everything is drawn.
  bool same_target =
      state->drawn && pixels != nullptr && state->reusable(options.width, options.height, pixels, stride) &&
      options.scale == state->drawn_options.scale && options.background == state->drawn_options.background;
  if (!same_target) {
    return whole();
  }
  auto area = render_detail::changed_area(
      shown, scene, [this](const SceneCommand& command) { return state->paint_bounds(command); });
  // The changes could not be confined to an area, so the whole frame is drawn.
  if (!area) {
    return whole();
  }
  // The pixels already show the scene, so drawing is skipped altogether.
  if (area->empty()) {
    return DrawnArea{false, {}};
  }
  std::vector<Rect> device = device_area(*area, options);
  if (auto drawn = draw(scene, options, pixels, stride, &device); !drawn) {
    return std::unexpected(drawn.error());
  }
  // Returns the rectangles that were used as the clip, in device pixels, so the caller knows
  // exactly which pixels may have changed.
  return DrawnArea{false, std::move(device)};
}

std::expected<void, std::string> CairoRenderer::draw(
    const Scene& scene, const RenderOptions& options, std::uint8_t* pixels, int stride, const std::vector<Rect>* area) {
  if (options.width <= 0 || options.height <= 0 || options.width > max_side || options.height > max_side) {
    return std::unexpected("image size must be between 1 and " + std::to_string(max_side) + " pixels a side, not " +
                           std::to_string(options.width) + "x" + std::to_string(options.height));
  }
  if (!std::isfinite(options.scale) || options.scale <= 0.0) {
    return std::unexpected("scale must be a positive number");
  }
  // Cleared before the surface is touched and set again at the very end, so a failure in between
  // forces a full redraw next time. Refused options return earlier and leave the old frame usable.
  state->drawn = false;
  if (auto made = state->ensure_surface(options.width, options.height, pixels, stride); !made) {
    return made;
  }
  cairo_t* cr = state->cr;
  if (area != nullptr) {
    for (const auto& r : *area) {
      // The context is new and has no scale yet, so these are device pixels. All rectangles go
      // into one path, and the clip is their union; clipping one by one would leave their
      // intersection.
      cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
    }
    cairo_clip(cr);
  }
  // Replaces the old pixels, alpha included. Blending a translucent background over them would let
  // the last frame show through.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_color(cr, options.background);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_matrix_init_scale(&state->base, options.scale, options.scale);
  cairo_set_matrix(cr, &state->base);

  std::size_t open_clips = 0;
  for (const auto& command : scene.commands()) {
    // Skipping does not disturb the clip count, because reaches lets every push and pop through.
    if (area != nullptr && !state->reaches(command, *area, options.scale)) {
      continue;
    }
    if (const auto* f = std::get_if<FillCommand>(&command)) {
      state->fill(*f);
    } else if (const auto* s = std::get_if<StrokeCommand>(&command)) {
      state->stroke(*s);
    } else if (const auto* t = std::get_if<TextCommand>(&command)) {
      state->text(*t);
    } else if (const auto* i = std::get_if<IconCommand>(&command)) {
      state->icon(*i);
    } else if (const auto* p = std::get_if<PushClipCommand>(&command)) {
      state->push_clip(*p);
      ++open_clips;
    } else if (open_clips > 0) {
      cairo_restore(cr);
      --open_clips;
    }
  }
  // Closes the clips that the scene left open, so that saves and restores balance.
  for (; open_clips > 0; --open_clips) {
    cairo_restore(cr);
  }
  // Pending drawing has to reach the memory before pixels() or the caller reads it directly.
  cairo_surface_flush(state->surface);
  state->layouts.sweep();
  // A Cairo context keeps its first error and ignores later drawing, so one check at the end
  // covers all commands.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr)));
  }
  state->drawn = true;
  state->drawn_options = options;
  return {};
}

int CairoRenderer::width() const {
  return state->surface == nullptr ? 0 : cairo_image_surface_get_width(state->surface);
}

int CairoRenderer::height() const {
  return state->surface == nullptr ? 0 : cairo_image_surface_get_height(state->surface);
}

int CairoRenderer::stride() const {
  return state->surface == nullptr ? 0 : cairo_image_surface_get_stride(state->surface);
}

// The span looks straight into the surface: the next frame draws over it, and it dangles once the
// surface is replaced or destroyed. image() makes a copy that lasts.
std::span<const std::uint8_t> CairoRenderer::pixels() const {
  if (state->surface == nullptr) {
    return {};
  }
  const unsigned char* data = cairo_image_surface_get_data(state->surface);
  return std::span<const std::uint8_t>(data, static_cast<std::size_t>(stride()) * static_cast<std::size_t>(height()));
}

Image CairoRenderer::image() const {
  auto data = pixels();
  return Image{width(), height(), stride(), std::vector<std::uint8_t>(data.begin(), data.end())};
}

std::expected<Image, std::string> render_scene(const Scene& scene, const RenderOptions& options) {
  CairoRenderer renderer;
  if (auto done = renderer.render(scene, options); !done) {
    return std::unexpected(done.error());
  }
  return renderer.image();
}

std::uint32_t Image::pixel(int x, int y) const {
  // Outside the image the answer is 0, the same as for a fully transparent pixel.
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return 0;
  }
  std::uint32_t value = 0;
  // Cairo stores each pixel as a 32-bit word in the machine's byte order, so copying the word puts
  // alpha in the top 8 bits on any platform, and memcpy needs no alignment.
  std::memcpy(&value, pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 4);
  return value;
}

Color Image::color_at(int x, int y) const {
  std::uint32_t p = pixel(x, y);
  auto a = static_cast<float>((p >> 24) & 0xFF);
  // Fully transparent pixels hold no colour to recover, and dividing by their alpha would fail.
  if (a == 0.0F) {
    return Color{0.0F, 0.0F, 0.0F, 0.0F};
  }
  // The stored channels are already multiplied by alpha, so they are divided by it: 0x80400000 has
  // red 64 over alpha 128, which gives 0.5. The min catches channels above their alpha.
  auto channel = [&](int shift) { return std::min(static_cast<float>((p >> shift) & 0xFF) / a, 1.0F); };
  return Color{channel(16), channel(8), channel(0), a / 255.0F};
}

std::expected<void, std::string> write_png(const Image& image, const std::filesystem::path& path) {
  // Asked before encoding to spare that work; write_png_bytes asks again, as it can be called on
  // its own.
  if (auto replaceable = replaceable_by_png(path); !replaceable) {
    return replaceable;
  }
  auto png = encode_png(image, path);
  if (!png) {
    return std::unexpected(std::move(png.error()));
  }
  return write_png_bytes(path, *png);
}

std::expected<std::string, std::string> encode_png(const Image& image, const std::filesystem::path& path) {
  // Cairo reads stride times height bytes without knowing the size of the buffer, so a short one
  // must be refused here. The path serves just for the error messages.
  if (image.width <= 0 || image.height <= 0 ||
      image.stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width) ||
      image.pixels.size() < static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height)) {
    return std::unexpected("cannot write an empty or malformed image to " + path.string());
  }
  // Cairo only reads the buffer while encoding.
  auto* data = const_cast<unsigned char*>(image.pixels.data());
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width, image.height, image.stride);
  std::string png;
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS) {
    status = cairo_surface_write_to_png_stream(surface, append_bytes, &png);
  }
  // Needed on failure too, as Cairo returns a surface object even when creation fails.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return std::unexpected("could not encode " + path.string() + ": " + cairo_status_to_string(status));
  }
  return png;
}

std::expected<void, std::string> write_png_bytes(const std::filesystem::path& path, std::string_view png) {
  // Checks the file being replaced; the new bytes themselves are written as given.
  if (auto replaceable = replaceable_by_png(path); !replaceable) {
    return replaceable;
  }
  // A reader (a test, a person looking at the screenshot) never sees half an image.
  return atomic_file::write(path, png);
}

} // namespace kavo_ui
