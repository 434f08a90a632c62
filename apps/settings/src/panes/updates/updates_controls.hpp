#pragma once
// The Updates page's buttons: each bound to its published Updates action and
// set in a row of its own.

#include "rows/setting_rows.hpp"

#include <span>
#include <string_view>

namespace settings::panes {

// `labels`: every label the button shows in turn, whose widest it keeps.
WidgetBox updates_action_button(std::string_view name,
                                std::string_view label,
                                std::string_view action,
                                bool enabled = true,
                                std::span<const std::string_view> labels = {});
// The same for the step that carries out what the page asked to review: it
// takes no press in its first second on screen.
WidgetBox
updates_confirm_button(std::string_view name, std::string_view label, std::string_view action, bool enabled = true);

// The button at the row's start.
WidgetBox button_row(WidgetBox button);

// The rollback's confirmation and its Cancel.
inline constexpr std::string_view rollback_confirm_id = "settings.updates.rollback.confirm";
inline constexpr std::string_view rollback_cancel_id = "settings.updates.rollback.cancel";

} // namespace settings::panes
