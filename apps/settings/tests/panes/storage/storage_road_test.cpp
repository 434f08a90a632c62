// The Storage section on the built-in device, driven as an agent drives it
// through the action road: the cache cleaned and the page showing it, and the
// tools opened or their failure reported.

#include "storage_fixture.hpp"

#include <kavo_ui/action_road.hpp>

namespace settings::panes::storage_test {
namespace {

class StorageRoad : public StorageWindow {
protected:
  kavo_ui::RoadOutcome invoke(std::string_view action) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, "settings.section:storage", action);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(kavo_ui::RoadOutcome{});
  }
};

TEST_F(StorageRoad, AnAgentCleansTheCachesOfTheBuiltInDevice) {
  open();
  ASSERT_FALSE(device()["storage"]["cache"]["items"].empty());
  EXPECT_TRUE(kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.clean")->label().starts_with("Remove "));

  const auto outcome = invoke("cleanup-caches");
  EXPECT_EQ(outcome.kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "Application caches cleaned.");
  EXPECT_TRUE(device()["storage"]["cache"]["items"].empty());
  EXPECT_TRUE(shows("There is no application cache to clean."));
}

TEST_F(StorageRoad, AnAgentOpensTheToolsAndSeesAToolsFailure) {
  open();
  auto disks = invoke("open-disks");
  EXPECT_EQ(disks.kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(disks.message, "Opened Disks.");
  EXPECT_EQ(device()["tools"]["intents"].back(), Json::parse(R"({"kind":5,"argument":null,"connection":null})"));

  auto document = device();
  document["faults"] = {{"tools.open_tool", "The Backups tool is not installed."}};
  kavo_test::write_device(sandbox, document.dump());
  auto backups = invoke("open-backups");
  EXPECT_EQ(backups.kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(backups.message, "The Backups tool is not installed.");

  auto freed = invoke("free-synced-files");
  EXPECT_EQ(freed.kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(freed.message, "No reclaimable synced files are available.");
}

} // namespace
} // namespace settings::panes::storage_test
