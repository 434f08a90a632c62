#pragma once
// The line a page shows when a value a pane took could not be saved; an
// agent's set-setting that brought the value is answered failed with the
// same line. `PaneFrame::report_save_failure` is the one path to it.

#include <string_view>

namespace settings::panes {

inline constexpr std::string_view setting_not_saved_prefix = "The setting could not be saved: ";

} // namespace settings::panes
