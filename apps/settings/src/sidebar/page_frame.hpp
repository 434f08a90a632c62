#pragma once
// The page frame around the current section's pane: a small eyebrow, the
// section's title and description, then the pane, all in a scrollable.

#include "section_list/settings_section.hpp"
#include "sidebar/page_line.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <string_view>

namespace settings {

inline constexpr std::string_view page_eyebrow = "SETTINGS";
// External Accounts keeps its form and lists readable on wide windows.
inline constexpr double accounts_page_max_width = 1040.0;

// "SETTINGS", the title and the description, 5 apart.
std::unique_ptr<kavo_ui::Widget> page_header(std::string_view title, std::string_view description);

// The content column of a section: a gap of 14, the page header, the band
// of 28 that holds the page's line, and the pane (never scaled), in a
// scrollable inside a container.
std::unique_ptr<kavo_ui::Widget>
build_page_frame(SettingsSection section, std::unique_ptr<kavo_ui::Widget> pane, PageLineSource line = {});

} // namespace settings
