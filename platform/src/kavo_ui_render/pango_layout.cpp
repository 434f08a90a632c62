#include "pango_layout.hpp"

#include "icon_glyphs.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include <kavo_ui/pango_text.hpp>

#include <cmath>
#include <string>

namespace kavo_ui {

void load_font_configuration() {
  static std::once_flag fontconfig_loaded;
  std::call_once(fontconfig_loaded, [] { FcInit(); });
}

} // namespace kavo_ui

namespace kavo_ui::pango_detail {

PangoFontMap* thread_font_map() {
  load_font_configuration();
  // Pango keeps one per thread, so a map is never used from two threads.
  return PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default()));
}

PangoContext* create_context(PangoFontMap* font_map) {
  PangoContext* context = pango_font_map_create_context(font_map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_shape_renderer(context, draw_icon_glyph, nullptr, nullptr);
  return context;
}

void set_text(PangoLayout* layout, std::string_view text, const TextStyle& style) {
  // Pango wants valid UTF-8; invalid bytes would drop the whole run.
  const char* end = nullptr;
  std::string valid(text);
  if (!g_utf8_validate(valid.data(), static_cast<gssize>(valid.size()), &end)) {
    gchar* fixed = g_utf8_make_valid(valid.data(), static_cast<gssize>(valid.size()));
    valid = fixed;
    g_free(fixed);
  }
  pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family_static(font, toolkit_font_family);
  double size = std::isfinite(style.size) && style.size > 0.0 ? style.size : 0.0;
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style.weight));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  set_icon_glyphs(layout, valid, size);

  if (style.max_width && std::isfinite(*style.max_width)) {
    pango_layout_set_width(layout, static_cast<int>(std::max(*style.max_width, 0.0) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  } else {
    pango_layout_set_width(layout, -1);
  }
  // The layout is reused across runs, so the mode is set every time; with a
  // width and the default height, an ellipsized paragraph keeps to one line.
  pango_layout_set_ellipsize(layout, style.ellipsize ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
}

} // namespace kavo_ui::pango_detail

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and caches for the life of the process
// and never frees them, nor does libdbus (which SDL's window loads for input
// methods) free what a bus it cannot reach left behind; leak checks of
// programs that draw text or open a window ignore them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
