#pragma once
// The one way text runs are set with Pango, shared by the measurer and the
// renderer so that what is measured is what is drawn.

#include <kavo_ui/scene.hpp>

#include <pango/pangocairo.h>

#include <string_view>

namespace kavo_ui::pango_detail {

// A context of `font_map` with the font options used everywhere: metrics
// not hinted, so widths do not change with the device scale.
PangoContext* create_context(PangoFontMap* font_map);

// Sets text, font, size, weight and wrapping width on the layout.
void set_text(PangoLayout* layout, std::string_view text, const TextStyle& style);

} // namespace kavo_ui::pango_detail
