#pragma once
// The controls of the Mouse & Keyboard page, each holding its value in a
// local state record and bound to its action of the section. Every action
// they bind belongs to the section's published contract; a missing one
// stops the program.

#include "rows/setting_rows.hpp"

#include <kavo_actions/resource.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view action_must_be_published = "Mouse & Keyboard action must be published";
inline constexpr std::string_view source_action_must_be_published = "keyboard source action must be published";

WidgetBox input_toggle(const kavo_actions::Resource& section, std::string_view action, std::string_view id, bool on);
WidgetBox
input_slider(const kavo_actions::Resource& section, std::string_view action, std::string_view id, double value);
// Starts on `initial`, which is also its placeholder unless one is given.
WidgetBox input_dropdown(const kavo_actions::Resource& section,
                         std::string_view action,
                         std::string_view id,
                         std::vector<std::string> choices,
                         const std::string& initial,
                         std::string_view placeholder);

} // namespace settings::panes
