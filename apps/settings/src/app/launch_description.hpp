#pragma once
// What the entry hands to the runtime: the application id, the factory of
// the root widget, the action registration and the default window size.

#include "account_probe/account_prober.hpp"
#include "app/pane_factory.hpp"

#include <kavo_ui/launch.hpp>

#include <string_view>

namespace settings {

inline constexpr std::string_view settings_app_id = "so.kavo.settings";
inline constexpr kavo_ui::WindowSize settings_window_size{1280, 800};

// The factory builds the panes of the window's SettingsApp, which checks
// accounts with `prober` (the production prober when none is given).
kavo_ui::LaunchDescription settings_launch_description(PaneFactory panes = build_pane,
                                                       SharedAccountProber prober = nullptr);

} // namespace settings
