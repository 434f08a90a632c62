// With the settings stores unwritable (a folder where settings.json,
// settings-store.json and default-apps.json belong, which no one can write
// over, not even root), every published set-setting whose value would change
// what is stored is answered failed with the reason, and the window's
// document keeps the stored value: nothing is answered completed without a
// write. The settings are found by walking the published tree, so a new one
// is tried too.

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"
#include "published_settings.hpp"
#include "shown_sections.hpp"

#include <desktop_policy/defaults.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

// The three stores, each with a folder in its place.
std::vector<std::filesystem::path> unwritable_stores() {
  std::vector<std::filesystem::path> stores = {*settings_json_path(),
                                               *settings_store::settings_path(),
                                               *desktop_policy::defaults::PersonalDefaults::default_path()};
  for (const auto& store : stores) {
    std::filesystem::create_directories(store);
  }
  return stores;
}

struct UnwritableWindow {
  kavo_test::XdgSandbox sandbox;
  std::vector<std::filesystem::path> stores = unwritable_stores();
  std::unique_ptr<Driver> driver = std::move(Driver::open(settings_launch_description()).value());
  kavo_ui::ActionRoad& road = kavo_test::install_action_road(*driver);

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  // The set-settings of the section, or of every section when none is named.
  std::vector<SettingCase> settings_of(std::optional<std::string_view> section) {
    return settings_of_section(app().resources(driver->document()), section);
  }
};

TEST(UnwritableStoresRoad, TheTreePublishesSetSettingsInManySections) {
  UnwritableWindow w;
  w.driver->pump();
  EXPECT_GE(w.settings_of(std::nullopt).size(), 100U);
}

// A section's settings at a time, so that the long walk runs in parts.
class UnwritableStoresRoadOf : public ::testing::TestWithParam<SettingsSection> {};

TEST_P(UnwritableStoresRoadOf, EveryChangeOfAPublishedSettingFailsWithTheReasonAndKeepsTheStoredValue) {
  UnwritableWindow w;
  // The shown section's pane has seeded what it shows.
  w.app().select_section(GetParam());
  w.driver->pump();
  const auto cases = w.settings_of("settings.section:" + std::string(GetParam().id()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource + " " + c.action);
    // The action as published now, for the values shown now.
    auto spec = w.road.find_action(w.driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    ASSERT_TRUE(spec);
    bool one_shown_option = false;
    const auto changing = changing_setting(*spec, w.driver->document(), &one_shown_option);
    // A choice of one option, already shown (a kind of file only one
    // application opens), has nothing to change to.
    if (!changing && one_shown_option) {
      continue;
    }
    if (!changing) {
      ADD_FAILURE() << "no value that changes the setting: teach candidate_args this kind of setting";
      continue;
    }

    auto outcome = kavo_test::invoke_on_road(*w.driver, w.road, c.resource, c.action, changing->args);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RoadOutcome::Kind::failed)
        << kavo_ui::outcome_kind_name(outcome->kind) << ": " << outcome->message;
    EXPECT_TRUE(outcome->message.starts_with(panes::setting_not_saved_prefix)) << outcome->message;
    EXPECT_TRUE(std::ranges::any_of(
        w.stores, [&](const auto& store) { return outcome->message.find(store.string()) != std::string::npos; }))
        << "the reason names the store: " << outcome->message;
    w.driver->loop().request_frame();
    w.driver->pump();
    EXPECT_EQ(shown_value(w.driver->document(), changing->key), changing->before) << "the stored value is shown again";
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, UnwritableStoresRoadOf, ::testing::ValuesIn(SIDEBAR_ORDER), [](const auto& info) {
  return section_test_name(info.param);
});

} // namespace
} // namespace settings
