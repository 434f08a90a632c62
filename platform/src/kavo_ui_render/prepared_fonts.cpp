#include "pango_layout.hpp"

#include <kavo_ui/pango_text.hpp>

#include <string_view>

namespace kavo_ui {

namespace {

// Every printable ASCII character: the glyphs of most labels.
constexpr std::string_view sample_text = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                         "abcdefghijklmnopqrstuvwxyz{|}~";
constexpr int sample_width = 480;
constexpr int sample_height = 160;

// Sets the sample in the style on a new layout of `context`.
PangoLayout* sample_layout(PangoContext* context, const TextStyle& style) {
  PangoLayout* layout = pango_layout_new(context);
  TextStyle wrapped = style;
  wrapped.max_width = sample_width;
  pango_detail::set_text(layout, sample_text, wrapped);
  return layout;
}

// Measures the sample as the measurer does (its context knows no surface)
// and draws it as the renderer does (its context follows the surface), so
// the font map keeps both fonts with their glyph metrics, and Cairo keeps
// the glyphs drawn.
void prepare_style(PangoContext* measuring, PangoContext* drawing, cairo_t* cr, const TextStyle& style) {
  PangoLayout* measured = sample_layout(measuring, style);
  pango_layout_get_extents(measured, nullptr, nullptr);
  g_object_unref(measured);
  PangoLayout* drawn = sample_layout(drawing, style);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, drawn);
  g_object_unref(drawn);
}

} // namespace

struct PreparedFonts::State {
  PangoFontMap* font_map = nullptr;
};

PreparedFonts::PreparedFonts(std::span<const TextStyle> styles) : state(std::make_unique<State>()) {
  load_font_configuration();
  state->font_map = pango_cairo_font_map_new();
  PangoContext* measuring = pango_detail::create_context(state->font_map);
  PangoContext* drawing = pango_detail::create_context(state->font_map);
  // Drawn the way the renderer draws a frame at scale 1: into 32-bit pixels.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sample_width, sample_height);
  cairo_t* cr = cairo_create(surface);
  pango_cairo_update_context(cr, drawing);
  for (const auto& style : styles) {
    prepare_style(measuring, drawing, cr, style);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(drawing);
  g_object_unref(measuring);
}

PreparedFonts::~PreparedFonts() {
  g_object_unref(state->font_map);
}

void PreparedFonts::adopt() const {
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(state->font_map));
}

} // namespace kavo_ui
