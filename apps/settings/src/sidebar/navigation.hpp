#pragma once
// The navigation column: the 22 sections as sidebar rows under their five
// group headers or, while a search text is entered, the matching sections
// under "Results". It is rebuilt whenever the current section, the search
// text or the UI scale changes.

#include "cells/settings_cells.hpp"
#include "section_list/settings_section.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view results_header = "Results";

// The caption shown when no section matches: the trimmed search text
// between curly quotation marks.
std::string no_match_caption(std::string_view trimmed_search);

// The UI scale as the navigation column and its rows use it.
double clamp_ui_scale(double scale);

// A group's title in capitals, muted, on one line.
std::unique_ptr<kavo_ui::Widget> group_header(std::string_view text);

// The column inside a scrollable inside a container. Each row shares the
// section-request cell; the current section's row is the selected one.
std::unique_ptr<kavo_ui::Widget> build_navigation(SettingsSection current,
                                                  std::string_view search_text,
                                                  const SectionRequestCell& section_request,
                                                  double ui_scale);

// The section of the row that holds the keyboard focus in a navigation
// column, and giving that focus to a rebuilt column's row of a section, so a
// keyboard user keeps their place when the column is rebuilt under them.
std::optional<SettingsSection> focused_row_section(kavo_ui::Widget& navigation);
void focus_row(kavo_ui::Widget& navigation, SettingsSection section);

} // namespace settings
