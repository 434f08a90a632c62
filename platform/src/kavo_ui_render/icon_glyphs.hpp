#pragma once
// Icon-font code points that the toolkit draws itself, since no installed
// font has them: the Wi-Fi signal levels (U+F092B, U+F091F, U+F0922,
// U+F0925, U+F0928 for none to full) and the closed and open locks (U+F033E,
// U+F033F). Each takes one em in the line and is drawn in the text's colour.

#include <pango/pangocairo.h>

#include <string_view>

namespace kavo_ui::pango_detail {

// The layout's attributes: a shape one em wide over every icon code point of
// `text` (the layout's text), none when it has none.
void set_icon_glyphs(PangoLayout* layout, std::string_view text, double size);

// Draws the shapes set above; given to the context as its shape renderer.
void draw_icon_glyph(cairo_t* cr, PangoAttrShape* shape, gboolean do_path, gpointer data);

} // namespace kavo_ui::pango_detail
