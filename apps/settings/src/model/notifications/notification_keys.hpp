#pragma once
// The state-document keys of the notification choices, which the pane, its
// page and the published tree share.

#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view notifications_dnd_key = "notifications.do_not_disturb";
inline constexpr std::string_view notifications_banners_key = "notifications.show_banners";
inline constexpr std::string_view notifications_previews_key = "notifications.show_previews";
inline constexpr std::string_view notifications_sounds_key = "notifications.play_sounds";
inline constexpr std::string_view notifications_lock_screen_key = "notifications.show_on_lock_screen";
inline constexpr std::string_view notifications_badges_key = "notifications.show_badges";
inline constexpr std::string_view notifications_focus_enabled_key = "notifications.focus.enabled";
inline constexpr std::string_view notifications_focus_start_key = "notifications.focus.start";
inline constexpr std::string_view notifications_focus_end_key = "notifications.focus.end";
inline constexpr std::string_view notifications_focus_days_key = "notifications.focus.days";

// The key of one application's field: "notifications.app.<id>.<field>".
inline std::string app_setting_key(std::string_view app_id, std::string_view field) {
  std::string key = "notifications.app.";
  key += app_id;
  key += '.';
  key += field;
  return key;
}

} // namespace settings
