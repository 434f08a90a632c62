// The resource tree the root publishes, seen through the test driver.
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::Resource;

// `section` is the bare id; the test adds the "settings.section:" prefix for the node id and uses
// the bare form in the payload of `open`.
struct Expected {
  std::string_view section;
  std::string_view type;
  std::string_view title;
};

// Compared by index, so a section that is added or moved must be placed here at the same position.
// The count of 22 and the indices 19 and 21 used further down depend on this table as well.
const std::vector<Expected> sidebar = {
    {"network", "settings.section", "Network"},
    {"bluetooth", "settings.section", "Bluetooth"},
    {"devices_sync", "settings.section", "Devices & Sync"},
    {"sound", "settings.section", "Sound"},
    {"displays", "settings.section", "Displays"},
    {"mouse_keyboard", "settings.section", "Mouse & Keyboard"},
    {"keyboard_shortcuts", "settings.section", "Keyboard Shortcuts"},
    {"printers", "settings.section", "Printers"},
    {"appearance", "settings.section", "Appearance"},
    {"accessibility", "settings.section", "Accessibility"},
    {"notifications", "settings.section", "Notifications"},
    {"default-apps", "settings.default-apps", "Apps & Files"},
    {"storage", "settings.section", "Storage"},
    {"power", "settings.section", "Power"},
    {"time_date", "settings.section", "Time & Date"},
    {"users", "settings.section", "Users"},
    {"region_formats", "settings.section", "Region & Formats"},
    {"external_accounts", "settings.accounts", "External Accounts"},
    {"agent_models", "settings.agent-models", "Agent Models"},
    {"permissions", "settings.section", "Device Privacy & Security"},
    {"updates", "settings.section", "Updates"},
    {"about", "settings.section", "About"},
};

TEST(PublishedTree, OneRootWithTheSectionsInSidebarOrderEvenWhenEverySourceFails) {
  kavo_test::XdgSandbox sandbox;
  // Both files are made unparseable before the driver opens, so the application meets them at
  // start-up and must still publish the whole tree.
  kavo_test::write_file(sandbox.config / "kavo" / "settings.json", "{ not json");
  kavo_test::write_file(sandbox.state / "kavo" / "device.json", "[broken");
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();

  auto roots = (*driver)->root().resources((*driver)->document());
  ASSERT_EQ(roots.size(), 1U);
  const Resource& root = roots.front();
  EXPECT_EQ(root.id, "settings.root");
  EXPECT_EQ(root.type, "settings.root");
  EXPECT_EQ(root.title, "Settings");
  EXPECT_TRUE(root.actions.empty());
  // Guards the loop, which indexes `root.children` by positions in `sidebar`.
  ASSERT_EQ(root.children.size(), sidebar.size());

  for (std::size_t i = 0; i < sidebar.size(); ++i) {
    const Resource& node = root.children[i];
    const Expected& want = sidebar[i];
    EXPECT_EQ(node.id, "settings.section:" + std::string(want.section));
    EXPECT_EQ(node.type, want.type) << node.id;
    EXPECT_EQ(node.title, want.title) << node.id;
    ASSERT_FALSE(node.actions.empty()) << node.id;
    // `open` has to come first, whatever else a section offers; the count at the end of the loop
    // body rules out a second one later in the list.
    const kavo_actions::ActionSpec& open = node.actions.front();
    EXPECT_EQ(open.id, "open");
    EXPECT_EQ(open.label, "Open " + std::string(want.title));
    EXPECT_EQ(open.mode, 2);
    EXPECT_EQ(open.contract.markers, (std::array<std::uint8_t, 5>{0, 0, 0, 0, 1})) << node.id;
    EXPECT_TRUE(open.contract.tags.empty());
    // The payload is a JSON string, quotes included: for the first row it is "network" in double
    // quotes, without the "settings.section:" prefix.
    EXPECT_EQ(open.encode({}),
              (kavo_actions::EncodedAction{"settings.open-pane", "\"" + std::string(want.section) + "\""}));
    EXPECT_EQ(std::count_if(node.actions.begin(), node.actions.end(), [](const auto& a) { return a.id == "open"; }), 1)
        << node.id;
  }
  // Index 19 is `permissions` and index 21 is `about`. These two offer nothing besides `open` and
  // have no children.
  for (std::size_t privacy_or_about : {19U, 21U}) {
    const Resource& node = root.children[privacy_or_about];
    EXPECT_EQ(node.actions.size(), 1U) << node.id;
    EXPECT_TRUE(node.children.empty()) << node.id;
  }
}

TEST(PublishedTree, TheRootResolvesSingleIds) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  kavo_ui::Widget& root = (*driver)->root();

  auto light = root.resolve_resource((*driver)->document(), "settings.root");
  ASSERT_TRUE(light);
  // The root looked up by id still carries its sections, one for each row of `sidebar`.
  EXPECT_EQ(light->children.size(), 22U);
  auto about = root.resolve_resource((*driver)->document(), "settings.section:about");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->title, "About");
  // An unknown section id resolves to nothing, even with a valid prefix.
  EXPECT_FALSE(root.resolve_resource((*driver)->document(), "settings.section:nowhere"));
}

TEST(PublishedTree, TheRootOffersOneSearchProviderOverTheSections) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  auto providers = (*driver)->root().search_providers();
  ASSERT_EQ(providers.size(), 1U);
  // The provider goes by its own name, which differs from the root's title "Settings".
  EXPECT_EQ(providers.front()->provider_name(), "Personal Settings");
  auto found = providers.front()->provider_query("bluetooth");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().title, "Bluetooth");
  // Asks for the providers again, so the figure comes from one that has answered no query. It
  // equals the number of sections.
  EXPECT_EQ((*driver)->root().search_providers().front()->provider_stats(), 22U) << "every call, a new provider";
}

TEST(PublishedTree, ThePlacementNamesTheSectionAndAPaneThatHasNotSynced) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  (*driver)->pump();
  // A cast to a reference throws if the root is of another type, so `app` needs no null check.
  auto& app = dynamic_cast<SettingsApp&>((*driver)->root());

  struct Case {
    std::string_view id;
    // Empty when the id belongs to no known section. A placement is still returned then, as
    // "elsewhere" shows.
    std::optional<std::string> section;
  };
  // An id need not name its section: "settings.input-source:us" is placed under `mouse_keyboard`,
  // while "settings.audio-device:1" gets no section here.
  const std::vector<Case> cases = {
      {"settings.section:time_date", "time_date"},
      {"settings.input-source:us", "mouse_keyboard"},
      {"settings.section:default-apps", "default-apps"},
      {"settings.audio-device:1", std::nullopt},
      {"settings.root", std::nullopt},
      {"elsewhere", std::nullopt},
  };
  for (const auto& c : cases) {
    auto placement = app.resource_placement(c.id);
    ASSERT_TRUE(placement) << c.id;
    EXPECT_EQ(placement->section_id, c.section) << c.id;
    EXPECT_FALSE(placement->pane_pending_sync) << "the shown pane has synced";
  }

  // Selecting another section marks the pane as pending at once, and it stays so until a frame has
  // run. No frame may run between this call and the two checks after it.
  app.select_section(SettingsSection::time_date);
  EXPECT_TRUE(app.resource_placement("settings.section:time_date")->pane_pending_sync);
  EXPECT_TRUE(app.resource_placement("elsewhere")->pane_pending_sync) << "whatever the id";
  (*driver)->run_frame();
  // One frame is enough to sync the newly selected pane.
  EXPECT_FALSE(app.resource_placement("settings.section:time_date")->pane_pending_sync);
  app.select_section(SettingsSection::time_date);
  EXPECT_FALSE(app.pane_pending_sync()) << "selecting the shown section builds nothing";
}

} // namespace
} // namespace settings
