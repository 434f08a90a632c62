/*
 * Checks which label, resource and application identity the context builders attach to an action.
 * A setting action names an application and no resource, a resource action names a resource and no
 * application, and a pending preference pane names both.
 */
#include "actions/action_contexts.hpp"

#include "actions/settings_action_encoding.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionContext;
using kavo_actions::ContextApplication;
using kavo_actions::ContextResource;

TEST(ActionContexts, ASettingActionActsAsTheApplication) {
  const ActionContext context = setting_action_context(
      "org.kavo.Settings", "Settings", settings_action::set_bool("appearance.high_contrast", true));
  EXPECT_EQ(context.label, "Set setting");
  EXPECT_EQ(context.application, (ContextApplication{"org.kavo.Settings", "Settings"}));
  EXPECT_FALSE(context.resource);
  EXPECT_TRUE(context.trail.empty());

  const ActionContext resource = resource_action_context("Rename", "settings.user:ada", "settings.user", "Ada");
  EXPECT_EQ(resource.label, "Rename");
  EXPECT_EQ(resource.resource, (ContextResource{"settings.user:ada", "settings.user", "Ada"}));
  EXPECT_FALSE(resource.application);
  // Adds the application that resource_action_context left empty.
  EXPECT_EQ(with_app_identity(resource, "a", "b").application, (ContextApplication{"a", "b"}));
}

TEST(ActionContexts, EachPreferencePaneNamesItsResourceWhilePending) {
  struct Case {
    PreferencePane pane;
    std::string id;
    std::string title;
    std::string label;
  };
  // The texts are spelled out because they do not follow from one another: the default apps pane
  // has the id "personal-apps", and the label for "Devices & Sync" speaks of device mesh settings.
  const std::vector<Case> cases = {
      {appearance_preference_pane, "appearance", "Appearance", "Change appearance preferences"},
      {accessibility_preference_pane, "accessibility", "Accessibility", "Change accessibility preferences"},
      {default_apps_preference_pane, "personal-apps", "Personal app defaults", "Change default apps"},
      {keyboard_shortcuts_preference_pane, "keyboard-shortcuts", "Keyboard shortcuts", "Change keyboard shortcuts"},
      {power_preference_pane, "power", "Power", "Change power preferences"},
      {region_preference_pane, "region", "Region & formats", "Change region preferences"},
      {devices_sync_preference_pane, "devices-sync", "Devices & Sync", "Change device mesh settings"},
      {input_preference_pane, "input", "Mouse & keyboard", "Change input preferences"},
      {time_date_preference_pane, "time-date", "Time & date", "Change time and date preferences"},
  };
  for (const auto& c : cases) {
    // A pane that is not pending gives no context at all, so callers have to test the optional
    // before they use it.
    EXPECT_FALSE(preference_pane_context(false, c.pane)) << c.id;
    auto context = preference_pane_context(true, c.pane);
    ASSERT_TRUE(context) << c.id;
    EXPECT_EQ(context->label, c.label);
    // The pane's id is the suffix of the resource id, so power becomes
    // "settings.preference:power", while the type is the same in each row.
    EXPECT_EQ(context->resource, (ContextResource{"settings.preference:" + c.id, "settings.preference-pane", c.title}));
    EXPECT_EQ(context->application, (ContextApplication{"org.kavo.Settings", "Settings"}));
  }
}

} // namespace
} // namespace settings
