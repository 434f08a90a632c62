// A setting whose save fails is answered failed with the reason, the page
// shows why and keeps the stored value, and the next save that succeeds
// clears the line: Appearance, Region & Formats, Accessibility and
// Notifications, driven as an agent drives them.

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

// Runs table rows, each naming one action on one settings section, through the same two
// invocations: first with a folder standing at the path of settings.json, then with that folder
// removed. The arguments are the same both times, so the disk alone decides between the failed and
// the completed outcome. After the failure keeps_stored asks the window's state document; after
// the success saved asks the preferences and locale loaded afresh. A new row needs an action whose
// value differs from what an empty sandbox shows, or keeps_stored could not tell a kept value from
// a changed one.
struct Case {
  std::string name;
  std::string resource;
  std::string action;
  std::string args;
  // The stored value the page keeps after the failed save.
  std::function<bool(const kavo_ui::StateDocument&)> keeps_stored;
  // The value as the next successful save writes it.
  std::function<bool(const SettingsPrefs&, const Locale&)> saved;
};

std::optional<std::string> text_at(const kavo_ui::StateDocument& document, std::string_view key) {
  return read_state_text(document, kavo_ui::ObjId::root(), key);
}

std::optional<bool> flag_at(const kavo_ui::StateDocument& document, std::string_view key) {
  return read_state_bool(document, kavo_ui::ObjId::root(), key);
}

// Nothing is stored when a row starts, so the values kept are the defaults: "Dark" for the theme
// and false for both switches. An empty optional equals neither, so those rows also fail when the
// state holds no such value.
std::vector<Case> cases() {
  return {
      {"appearance theme",
       "settings.section:appearance",
       "theme",
       R"({"choice": "Light"})",
       [](const kavo_ui::StateDocument& d) { return text_at(d, "appearance.theme") == "Dark"; },
       [](const SettingsPrefs& p, const Locale&) { return p.appearance.theme == "Light"; }},
      {"region currency",
       "settings.section:region_formats",
       "currency",
       R"({"choice": "EUR"})",
       [](const kavo_ui::StateDocument& d) { return text_at(d, "region.currency") != "EUR"; },
       [](const SettingsPrefs&, const Locale& l) { return l.currency == Currency::EUR; }},
      {"accessibility sticky keys",
       "settings.section:accessibility",
       "sticky-keys",
       R"({"value": true})",
       [](const kavo_ui::StateDocument& d) { return flag_at(d, "a11y.sticky_keys") == false; },
       [](const SettingsPrefs& p, const Locale&) { return p.accessibility.sticky_keys; }},
      {"notifications do not disturb",
       "settings.section:notifications",
       "dnd",
       R"({"value": true})",
       [](const kavo_ui::StateDocument& d) { return flag_at(d, "notifications.do_not_disturb") == false; },
       [](const SettingsPrefs& p, const Locale&) { return p.notifications.do_not_disturb; }},
  };
}

TEST(FailedSaveRoad, ASettingThatCannotBeSavedFailsWithTheReasonAndThePageShowsIt) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    // Made anew for each row and before the path is asked for, so nothing one row stores reaches
    // the next.
    kavo_test::XdgSandbox sandbox;
    const auto path = *settings_json_path();
    // A settings.json that cannot be written: a folder stands in its place.
    std::filesystem::create_directories(path);
    // The folder already stands there when the window opens, so the settings are first loaded
    // without a readable file too.
    auto driver = std::move(Driver::open(settings_launch_description()).value());
    auto& road = kavo_test::install_action_road(*driver);
    driver->pump();

    auto failed = kavo_test::invoke_on_road(
        *driver, road, c.resource, c.action, kavo_actions::ActionArgs{nlohmann::ordered_json::parse(c.args)});
    // This only shows that the invocation was answered; whether the save worked is told by the
    // outcome's kind.
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed);
    // The text speaks of reading although a save fails, and it is compared whole, path included,
    // so a change of wording in the prefix or the cause shows up here.
    const std::string reason = std::string(panes::setting_not_saved_prefix) + "could not read " + path.string() +
                               ": it is a folder, not a file";
    EXPECT_EQ(failed->message, reason);
    driver->pump();
    const auto texts = kavo_test::page_texts(driver->root());
    // The search compares whole texts, so the reason must stand on the page as a text of its own,
    // not inside a longer one.
    EXPECT_NE(std::find(texts.begin(), texts.end(), reason), texts.end()) << "the page shows why";
    EXPECT_TRUE(c.keeps_stored(driver->document())) << "the page keeps the stored value";

    // Removes a folder only while it is empty and throws otherwise, so this also fails if the save
    // left something inside. The next save then finds no file at all and has to create it.
    std::filesystem::remove(path);
    auto saved = kavo_test::invoke_on_road(
        *driver, road, c.resource, c.action, kavo_actions::ActionArgs{nlohmann::ordered_json::parse(c.args)});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->kind, RoadOutcome::Kind::completed) << saved->message;
    // Both are loaded again instead of asked of the window, which proves the value was stored.
    // Only the currency row looks at the locale.
    EXPECT_TRUE(c.saved(SettingsPrefs::load(), load_locale().value_or(Locale{})));
    driver->pump();
    const auto after = kavo_test::page_texts(driver->root());
    EXPECT_EQ(std::find(after.begin(), after.end(), reason), after.end()) << "the line goes after a save";
  }
}

} // namespace
} // namespace settings
