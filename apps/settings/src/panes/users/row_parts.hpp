#pragma once
// What the user rows and the identity rows share: their text sizes and the
// gap between their buttons.

#include "rows/setting_rows.hpp"

namespace settings::panes::row_parts {

inline constexpr double name_size = 13.0;
inline constexpr double detail_size = 11.0;
inline constexpr double button_gap = 8.0;

} // namespace settings::panes::row_parts
