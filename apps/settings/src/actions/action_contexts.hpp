#pragma once
// The contexts the program hands to the runtime with its actions: who acts
// (the Settings application) and what the action is called, and for a
// pane's pending commit the preference resource it changes.

#include "operations/settings_action.hpp"

#include <kavo_actions/action_context.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view settings_context_app_id = "org.kavo.Settings";
inline constexpr std::string_view settings_context_app_name = "Settings";
inline constexpr std::string_view preference_resource_prefix = "settings.preference:";
inline constexpr std::string_view preference_resource_type = "settings.preference-pane";

// Labelled after the action's variant ("Set setting"), acting as the given
// application; no resource.
kavo_actions::ActionContext
setting_action_context(std::string_view app_id, std::string_view app_name, const SettingsAction& action);

// Labelled, changing the resource; no application.
kavo_actions::ActionContext resource_action_context(std::string_view label,
                                                    std::string resource_id,
                                                    std::string_view resource_type,
                                                    std::string_view title);

// The context with its application replaced.
kavo_actions::ActionContext
with_app_identity(kavo_actions::ActionContext context, std::string_view app_id, std::string_view app_name);

// What a preference pane's pending commit changes.
struct PreferencePane {
  std::string_view id;
  std::string_view title;
  std::string_view verb_label;
};

inline constexpr PreferencePane appearance_preference_pane{"appearance", "Appearance", "Change appearance preferences"};
inline constexpr PreferencePane accessibility_preference_pane{
    "accessibility", "Accessibility", "Change accessibility preferences"};
inline constexpr PreferencePane default_apps_preference_pane{
    "personal-apps", "Personal app defaults", "Change default apps"};
inline constexpr PreferencePane keyboard_shortcuts_preference_pane{
    "keyboard-shortcuts", "Keyboard shortcuts", "Change keyboard shortcuts"};
inline constexpr PreferencePane power_preference_pane{"power", "Power", "Change power preferences"};
inline constexpr PreferencePane region_preference_pane{"region", "Region & formats", "Change region preferences"};
inline constexpr PreferencePane devices_sync_preference_pane{
    "devices-sync", "Devices & Sync", "Change device mesh settings"};
inline constexpr PreferencePane input_preference_pane{"input", "Mouse & keyboard", "Change input preferences"};
inline constexpr PreferencePane time_date_preference_pane{
    "time-date", "Time & date", "Change time and date preferences"};

// None unless a commit is pending; otherwise the pane's preference resource
// ("settings.preference:" + id), labelled with the verb, acting as Settings.
std::optional<kavo_actions::ActionContext>
preference_pane_context(bool pending, std::string_view pane_id, std::string_view title, std::string_view verb_label);
std::optional<kavo_actions::ActionContext> preference_pane_context(bool pending, const PreferencePane& pane);

} // namespace settings
