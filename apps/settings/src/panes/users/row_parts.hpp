#pragma once
// What the user rows and the identity rows share: their text sizes, the gap
// between their buttons, and buttons that record their press under their id.

#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <string>
#include <string_view>

namespace settings::panes::row_parts {

inline constexpr double name_size = 13.0;
inline constexpr double detail_size = 11.0;
inline constexpr double button_gap = 8.0;

inline WidgetBox press_button(const std::string& id, std::string_view label) {
  return kavo_ui::boxed(kavo_ui::Button(id, std::string(label), id));
}

} // namespace settings::panes::row_parts
