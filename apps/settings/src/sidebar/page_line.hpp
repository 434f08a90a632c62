#pragma once
// The band between a page's header and its first card. Every page has it, so
// the first card starts at the same height on every page; a pane whose lines
// speak of the whole page (a preference that could not be saved) shows its
// line there, where it moves nothing when it appears or goes.

#include <widget/widget.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace settings {

// The line the band shows now; none for a page without one.
using PageLineSource = std::function<std::optional<std::string>()>;

// A band `height` tall (taller only for a line that needs more), the line
// in its middle.
std::unique_ptr<kavo_ui::Widget> page_line_band(PageLineSource source, double height);

} // namespace settings
