/*
 * Checks how a resource id is turned into a node while building as little as possible. The root is
 * answered with a light list of sections, an id under a known prefix leads to building the one
 * section that could hold it, and other ids are refused before settings are loaded. A counter in
 * the shared fixture records how often the prefs loader runs, which makes the amount of work
 * visible to the tests. The last test covers the mapping from id to section by itself.
 */
#include "resource_tree/resource_resolution.hpp"

#include "resource_tree/resource_tree.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::Resource;

// Each test makes one Resolver and may resolve several ids with it, so prefs_loads adds up over
// all calls so far. The sandbox is the first member: it is constructed before the rest and
// destroyed after it.
struct Resolver {
  kavo_test::XdgSandbox sandbox;
  kavo_ui::StateDocument document;
  std::vector<accounts::Account> accounts;
  int prefs_loads = 0;

  // The prefs are passed as a loader and not as a value, so the resolver decides whether they are
  // read at all, and each read is counted.
  std::optional<Resource> resolve(std::string_view id) {
    return resolve_settings_resource(document, id, accounts, [this] {
      ++prefs_loads;
      return SettingsPrefs::load();
    });
  }
};

TEST(ResolveSettingsResource, TheRootIsLightAndReadsNothing) {
  Resolver resolver;
  auto root = resolver.resolve("settings.root");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->id, "settings.root");
  EXPECT_EQ(root->type, "settings.root");
  EXPECT_EQ(root->title, "Settings");
  EXPECT_TRUE(root->actions.empty());
  // The number has to be changed together with the sidebar. It also guards the indexing in the
  // loop, which walks SIDEBAR_ORDER and expects the children in that same order.
  ASSERT_EQ(root->children.size(), 22U);
  for (std::size_t i = 0; i < SIDEBAR_ORDER.size(); ++i) {
    const Resource& child = root->children[i];
    EXPECT_EQ(child.id, "settings.section:" + std::string(SIDEBAR_ORDER[i].id()));
    // Under the root a section carries "open" and nothing more, even one that publishes further
    // actions or children when it is resolved by its own id.
    ASSERT_EQ(child.actions.size(), 1U) << child.id;
    EXPECT_EQ(child.actions.front().id, "open");
    EXPECT_TRUE(child.children.empty());
  }
  EXPECT_EQ(resolver.prefs_loads, 0);

  // Root ids are compared with case, so these two are not taken for "settings.root".
  EXPECT_FALSE(resolver.resolve("Settings.root"));
  EXPECT_FALSE(resolver.resolve("settings.ROOT"));
}

TEST(ResolveSettingsResource, ASectionIdBuildsThatSectionOnly) {
  Resolver resolver;
  auto about = resolver.resolve("settings.section:about");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->id, "settings.section:about");
  EXPECT_EQ(about->title, "About");
  ASSERT_EQ(about->actions.size(), 1U);
  EXPECT_EQ(about->actions.front().id, "open");
  EXPECT_EQ(resolver.prefs_loads, 1) << "settings.json is read once for the one section";

  // A section may have a type of its own; this one is "settings.accounts" and not the general
  // "settings.section".
  auto accounts = resolver.resolve("settings.section:external_accounts");
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->type, "settings.accounts");
}

TEST(ResolveSettingsResource, AnIdNoSectionCanHoldReadsNothing) {
  Resolver resolver;
  // Among these are a known kind without its colon ("settings.printer"), a prefix in the wrong
  // case and an action id. They share one Resolver, so the zero below holds for all of them
  // together.
  for (std::string_view id : {"settings.section:nowhere",
                              "settings.section:About",
                              "settings.section:",
                              "settings.gadget:1",
                              "settings.printer",
                              "Settings.printer:office",
                              "",
                              "open"}) {
    EXPECT_FALSE(resolver.resolve(id)) << id;
  }
  EXPECT_EQ(resolver.prefs_loads, 0);

  // The prefix alone selects the printers section, which has to be built before it is clear that
  // no such queue exists. That is the one load counted next.
  EXPECT_FALSE(resolver.resolve("settings.printer:no-such-queue")) << "a thing that is not there";
  EXPECT_EQ(resolver.prefs_loads, 1) << "a known prefix builds its section";
}

TEST(SectionHoldingResource, SectionIdsThenThePrefixTable) {
  struct Case {
    std::string_view id;
    std::optional<SettingsSection> section;
  };
  // Only the part up to the colon decides, so an empty rest as in "settings.input-source:" still
  // gives a section, whether or not such a thing exists. Several prefixes may share a section: the
  // four audio kinds all lead to sound. The root belongs to no section.
  const std::vector<Case> cases = {
      {"settings.section:time_date", SettingsSection::time_date},
      {"settings.section:default-apps", SettingsSection::default_apps},
      {"settings.input-source:us", SettingsSection::mouse_keyboard},
      {"settings.default-app:text/html", SettingsSection::default_apps},
      {"settings.account:a1", SettingsSection::external_accounts},
      {"settings.notification-app:desk.editor", SettingsSection::notifications},
      {"settings.audio-output:1", SettingsSection::sound},
      {"settings.audio-input:2", SettingsSection::sound},
      {"settings.audio-playback:3", SettingsSection::sound},
      {"settings.audio-recording:4", SettingsSection::sound},
      {"settings.display-output:eDP-1", SettingsSection::displays},
      {"settings.bluetooth-device:/org/bluez/hci0/dev_1", SettingsSection::bluetooth},
      {"settings.printer:Office", SettingsSection::printers},
      {"settings.print-job:17", SettingsSection::printers},
      {"settings.user:ada", SettingsSection::users},
      {"settings.device-mesh-workspace:w", SettingsSection::devices_sync},
      {"settings.agent-model-recommendation:m", SettingsSection::agent_models},
      {"settings.agent-model:m", SettingsSection::agent_models},
      {"settings.agent-provider:p", SettingsSection::agent_models},
      {"settings.input-source:", SettingsSection::mouse_keyboard},
      {"settings.Input-source:us", std::nullopt},
      {"settings.audio-device:1", std::nullopt},
      {"settings.section:nowhere", std::nullopt},
      {"settings.root", std::nullopt},
      {"x", std::nullopt},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the id in the message names the row
  // that failed.
  for (const auto& c : cases) {
    EXPECT_EQ(section_holding_resource(c.id), c.section) << c.id;
  }
}

} // namespace
} // namespace settings
