#pragma once
// The small pieces the Agent Models cards share: a badge, a row of buttons,
// a progress bar with its label.

#include "rows/setting_rows.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// A badge beside a card's title: a 12-pixel text.
WidgetBox badge_text(std::string_view text);
// The widgets side by side, ended by a spacer.
WidgetBox button_row(std::vector<WidgetBox> items);
// A button that records a press under the key; none: it records nothing.
// `labels`: every label it shows in turn, whose widest it keeps.
WidgetBox page_button(std::string_view id,
                      std::string_view label,
                      std::optional<std::string_view> key,
                      bool enabled = true,
                      std::span<const std::string_view> labels = {});
// A bar at the fraction (passed on as it is), or one that keeps moving.
WidgetBox progress_bar(std::optional<float> fraction, std::string label);

// The gap after each button of a row.
inline constexpr double button_gap = 8.0;

} // namespace settings::panes
