#pragma once
// The Updates pane's state keys, at the root of the pane's document, one per
// operation.

#include <array>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view check_key = "updates.check";
inline constexpr std::string_view restart_key = "updates.restart";
inline constexpr std::string_view review_rollback_key = "updates.rollback";
inline constexpr std::string_view rollback_key = "updates.rollback.confirm";
inline constexpr std::string_view firmware_refresh_key = "updates.firmware.refresh";
inline constexpr std::string_view firmware_install_key = "updates.firmware.install";
inline constexpr std::string_view automatic_key = "updates.auto";
inline constexpr std::string_view schedule_key = "updates.schedule";
inline constexpr std::string_view metered_key = "updates.metered";
// The Cancel of the rollback's review: a control of the page, no operation.
inline constexpr std::string_view rollback_cancel_key = "updates.rollback.cancel";

// The keys of the pane's buttons: pressed while they hold true.
inline constexpr std::array<std::string_view, 6> button_keys = {
    check_key, restart_key, review_rollback_key, rollback_key, firmware_refresh_key, firmware_install_key};

} // namespace settings::panes
