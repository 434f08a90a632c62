// The Agent Models page in the running window on a simulated device: the
// accelerator staged through the action road, a request not carried out yet,
// and polling that follows a download on the test's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::ActionRoad;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;

constexpr std::string_view agent_models_id = "settings.section:agent_models";
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

class AgentModelsRoad : public ::testing::Test {
protected:
  // Opens the window on the device as the test has set it and shows Agent
  // Models once its first snapshot is in.
  void open() {
    kavo_ui::testing::DriverOptions options;
    options.size = tall_window;
    driver = std::move(Driver::open(settings_launch_description(), options).value());
    road = &kavo_test::install_action_road(*driver);
    dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::agent_models);
    settle();
  }

  AgentModelsPane& pane() { return *kavo_test::find_widget<AgentModelsPane>(driver->root()); }

  // Runs the frames that are due and waits for the pane's call to the
  // service, as often as one is out.
  void settle() {
    driver->pump();
    while (pane().awaits_service()) {
      driver->surface().wait(std::nullopt);
      driver->pump();
    }
  }

  RoadOutcome invoke(std::string_view resource, std::string_view action) {
    auto ticket = road->invoke(driver->loop(), resource, action, {});
    EXPECT_TRUE(ticket) << ticket.error().display();
    for (int frame = 0; ticket && frame < 64; ++frame) {
      settle();
      if (auto outcome = road->poll(driver->loop(), *ticket, false); outcome && *outcome) {
        settle();
        return **outcome;
      }
      driver->run_frame();
    }
    ADD_FAILURE() << "no outcome";
    return {};
  }

  std::vector<std::string> page() { return kavo_test::page_texts(driver->root()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }
  std::string badge_of(std::string_view card) {
    auto texts = page();
    auto found = std::find(texts.begin(), texts.end(), card);
    return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
  }
  void set_accelerator(const std::string& state) {
    device.edit([&](Json& d) { d["models"]["accelerator_setup"]["status"] = {{"state", state}}; });
  }
  std::string accelerator_state() { return device.document()["models"]["accelerator_setup"]["status"]["state"]; }

  kavo_test::UpdateDevice device;
  std::unique_ptr<Driver> driver;
  ActionRoad* road = nullptr;
};

TEST_F(AgentModelsRoad, StagingTheAcceleratorIsFollowedUntilARestartIsRequired) {
  set_accelerator("available");
  open();
  ASSERT_EQ(badge_of("Accelerator support"), "Ready to set up");

  auto outcome = invoke(agent_models_id, "stage-accelerator");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "Accelerator setup request accepted by the local model manager");
  EXPECT_EQ(badge_of("Accelerator support"), "Queued") << "the refresh after the request";
  auto bars = kavo_test::find_all<kavo_ui::ProgressBar>(driver->root());
  ASSERT_EQ(bars.size(), 1U);
  EXPECT_EQ(bars[0]->label(), "Preparing accelerator support");
  EXPECT_EQ(accelerator_state(), "staging") << "that refresh moved the staging on";

  for (const std::string badge : {"Staging", "Restart required"}) {
    for (int step = 0; step < 20 && badge_of("Accelerator support") != badge; ++step) {
      driver->clock().advance(milliseconds(100));
      settle();
    }
    EXPECT_EQ(badge_of("Accelerator support"), badge);
  }
  EXPECT_FALSE(pane().needs_idle_sync());
}

TEST_F(AgentModelsRoad, ARefusedStagingEndsFailedAndIsShown) {
  set_accelerator("available");
  device.fault("models.stage-accelerator", "no signed boot pack");
  open();
  auto outcome = invoke(agent_models_id, "stage-accelerator");
  const std::string message = "Accelerator setup could not start: accelerator setup service refused the request";
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, message);
  EXPECT_EQ(badge_of("Local model service"), message);
  EXPECT_EQ(badge_of("Accelerator support"), "Ready to set up");
}

TEST_F(AgentModelsRoad, AStartEndsAtOnceAndTheRunnerTakesTheNextOperation) {
  open();
  const std::string model = "settings.agent-model:kavo-compact-3b";
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto outcome = invoke(model, "start");
    EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed) << attempt;
    EXPECT_EQ(outcome.message, "This local model action is not available on this device yet.") << attempt;
  }
  EXPECT_EQ(badge_of("Kavo Compact 3B"), "Ready");
}

TEST_F(AgentModelsRoad, PollingFollowsADownloadAtMostEvery750Milliseconds) {
  device.edit([](Json& d) {
    auto& model = d["models"]["models"][0];
    model["phase"] = {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", 4ULL << 30}};
  });
  open();
  EXPECT_EQ(badge_of("Kavo Compact 3B"), "Downloading");
  std::vector<std::string> badges = {"Downloading"};
  std::vector<kavo_ui::Instant> refreshes;
  for (int step = 0; step < 200 && badges.back() != "Ready"; ++step) {
    driver->clock().advance(milliseconds(100));
    driver->pump();
    if (pane().awaits_service()) {
      refreshes.push_back(driver->clock().now());
    }
    settle();
    if (badge_of("Kavo Compact 3B") != badges.back()) {
      badges.push_back(badge_of("Kavo Compact 3B"));
    }
  }
  EXPECT_EQ(badges, (std::vector<std::string>{"Downloading", "Installing", "Ready"}));
  ASSERT_GE(refreshes.size(), 7U);
  for (std::size_t i = 1; i < refreshes.size(); ++i) {
    EXPECT_GE(refreshes[i].to_steady() - refreshes[i - 1].to_steady(), milliseconds(750)) << i;
  }

  EXPECT_FALSE(pane().needs_idle_sync());
  const auto runs = device.command_log().size();
  driver->advance(std::chrono::seconds(30));
  settle();
  EXPECT_EQ(device.command_log().size(), runs) << "nothing in progress: the tool is not run";
}

} // namespace
} // namespace settings::panes
