/*
 * Draws a fixed set of icon code points by hand inside text laid out by Pango. set_icon_glyphs
 * covers each with a shape attribute that reserves a square and carries the icon's number; when
 * the text is drawn, draw_icon_glyph reads the number back, works out the box and paints signal
 * bars or a lock. The number is a position in icon_points, so the order of that table must fit
 * both drawings.
 */
#include "icon_glyphs.hpp"

#include <array>
#include <cmath>

namespace kavo_ui::pango_detail {
namespace {

// Signal levels 0 to 4, then the closed and the open lock.
constexpr std::array<gunichar, 7> icon_points = {0xF092B, 0xF091F, 0xF0922, 0xF0925, 0xF0928, 0xF033E, 0xF033F};
constexpr int closed_lock = 5;
constexpr int open_lock = 6;
constexpr double faint = 0.3;

int icon_of(gunichar c) {
  for (std::size_t i = 0; i < icon_points.size(); ++i) {
    if (icon_points[i] == c) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

struct Box {
  double x, y, w, h;
};

// With do_path the rectangle is only added to the current path, and alpha has no effect.
void fill_rect(cairo_t* cr, double x, double y, double w, double h, double alpha, bool do_path) {
  cairo_rectangle(cr, x, y, w, h);
  if (do_path) {
    return;
  }
  if (alpha >= 1.0) {
    cairo_fill(cr);
    return;
  }
  // Painting through the rectangle as a clip touches only its pixels; a
  // group would be as large as the whole surface.
  cairo_save(cr);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void signal_bars(cairo_t* cr, const Box& box, int level, bool do_path) {
  const double bar = box.w * 0.16;
  const double gap = box.w * 0.08;
  const double bottom = box.y + box.h * 0.85;
  for (int i = 0; i < 4; ++i) {
    // Heights run from 0.25 to 0.76 of the box, all standing on the line at 0.85.
    const double height = box.h * (0.25 + 0.17 * i);
    const double x = box.x + box.w * 0.1 + i * (bar + gap);
    cairo_save(cr);
    // Level 2 gives two solid bars and two faint ones; level 0 leaves all four faint.
    fill_rect(cr, x, bottom - height, bar, height, i < level ? 1.0 : faint, do_path);
    cairo_restore(cr);
  }
}

void lock(cairo_t* cr, const Box& box, bool closed, bool do_path) {
  const double body_top = box.y + box.h * 0.45;
  const double radius = box.w * 0.2;
  const double centre = box.x + box.w * 0.5;
  cairo_save(cr);
  // Without this, the arc would be joined by a line to the current point the text left behind.
  cairo_new_sub_path(cr);
  // The shackle: closed over the body, or lifted and swung aside.
  const double lift = closed ? 0.0 : box.h * 0.15;
  const double shackle = closed ? centre : centre + radius * 1.6;
  // With y pointing down, these angles trace the upper half circle from left to right.
  cairo_arc(cr, shackle, body_top - lift, radius, M_PI, 2 * M_PI);
  if (!closed) {
    cairo_line_to(cr, shackle + radius, body_top - lift * 0.3);
  }
  cairo_set_line_width(cr, box.w * 0.09);
  if (!do_path) {
    cairo_stroke(cr);
  }
  fill_rect(cr, box.x + box.w * 0.2, body_top, box.w * 0.6, box.h * 0.42, 1.0, do_path);
  cairo_restore(cr);
}

} // namespace

void set_icon_glyphs(PangoLayout* layout, std::string_view text, double size) {
  PangoAttrList* list = nullptr;
  const int em = static_cast<int>(std::lround(size * PANGO_SCALE));
  // Measured from the baseline, up being negative: at size 20 the box reaches 16 above it and 4
  // below.
  PangoRectangle rect{0, -static_cast<int>(std::lround(size * 0.8 * PANGO_SCALE)), em, em};
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
    int icon = icon_of(g_utf8_get_char(at));
    if (icon < 0) {
      continue;
    }
    if (list == nullptr) {
      list = pango_attr_list_new();
    }
    // Stored plus one so that icon 0 is not a null pointer; the drawing side subtracts it and
    // skips shapes without data.
    PangoAttribute* shape = pango_attr_shape_new_with_data(&rect, &rect, GINT_TO_POINTER(icon + 1), nullptr, nullptr);
    // Pango counts in bytes, so `text` must be exactly what the layout holds.
    shape->start_index = static_cast<guint>(at - text.data());
    shape->end_index = static_cast<guint>(g_utf8_next_char(at) - text.data());
    pango_attr_list_insert(list, shape);
  }
  // A null list is passed on too, clearing icons left from an earlier text in a reused layout.
  pango_layout_set_attributes(layout, list);
  if (list != nullptr) {
    pango_attr_list_unref(list);
  }
}

void draw_icon_glyph(cairo_t* cr, PangoAttrShape* shape, gboolean do_path, gpointer) {
  const int icon = GPOINTER_TO_INT(shape->data) - 1;
  if (icon < 0) {
    return;
  }
  double x = 0;
  double y = 0;
  cairo_get_current_point(cr, &x, &y);
  const Box box{x + shape->logical_rect.x / double(PANGO_SCALE),
                y + shape->logical_rect.y / double(PANGO_SCALE),
                shape->logical_rect.width / double(PANGO_SCALE),
                shape->logical_rect.height / double(PANGO_SCALE)};
  if (icon == closed_lock || icon == open_lock) {
    lock(cr, box, icon == closed_lock, do_path != 0);
  } else {
    signal_bars(cr, box, icon, do_path != 0);
  }
}

} // namespace kavo_ui::pango_detail
