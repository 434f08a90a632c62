#pragma once
// The one way text runs are set with Pango, shared by the measurer and the
// renderer so that what is measured is what is drawn.

#include <kavo_ui/scene.hpp>

#include <pango/pangocairo.h>

#include <string_view>
#include <vector>

namespace kavo_ui::pango_detail {

// A reference to the calling thread's Cairo font map, which the measurer
// and the renderer of a window share: each font is found and loaded once.
// Fontconfig is loaded first, on the calling thread: left to Pango it loads
// on a thread of its own, reading the environment while the rest of the
// program may be changing it.
PangoFontMap* thread_font_map();

// A context of `font_map` with the font options used everywhere: metrics
// not hinted, so widths do not change with the device scale.
PangoContext* create_context(PangoFontMap* font_map);

// Sets text, font, size, weight, wrapping width and ellipsis on the layout.
// An ellipsized paragraph longer than its width could ever show is cut
// first (it ends in the ellipsis either way), so that a long text costs what
// it shows.
void set_text(PangoLayout* layout, std::string_view text, const TextStyle& style);

// The x of the caret before each character of the layout's text and after
// the last (TextMeasurer::caret_stops), read from its clusters in one pass.
std::vector<double> caret_stops(PangoLayout* layout);

} // namespace kavo_ui::pango_detail
