#pragma once
// A value a pane took could not be saved: the page shows why in its status
// line, and an agent's set-setting that brought the value is answered failed
// with the same text. The pane puts its stored value back itself.

#include <kavo_ui/state_document.hpp>

#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view setting_not_saved_prefix = "The setting could not be saved: ";

// The line to show; it is also left under the setting-failure key of
// `document` for the road.
std::string report_save_failure(kavo_ui::StateDocument& document, std::string_view error);

} // namespace settings::panes
