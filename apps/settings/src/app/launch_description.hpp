#pragma once
// What the entry hands to the runtime: the application id, the factory of
// the root widget, the action registration and the default window size.

#include <kavo_ui/launch.hpp>

#include <string_view>

namespace settings {

inline constexpr std::string_view settings_app_id = "so.kavo.settings";
inline constexpr kavo_ui::WindowSize settings_window_size{1280, 800};

kavo_ui::LaunchDescription settings_launch_description();

} // namespace settings
