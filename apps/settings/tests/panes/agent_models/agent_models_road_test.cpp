// The Agent Models page in the running window on a simulated device: the
// accelerator staged and the local models started, stopped, installed and
// removed through the action road and by clicks, and polling that follows a
// download on the test's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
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

// The resource under which the page's own action, staging the accelerator, is invoked. Actions on
// a model go to a resource that carries the model's id instead.
constexpr std::string_view agent_models_id = "settings.section:agent_models";
// The height matters to the clicks: they aim at the centre of a button without scrolling first, so
// the buttons they press have to lie inside the window.
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

// Tests prepare the device first and then call open, so that the first snapshot already shows what
// they set. After that each step ends in settle, which leaves no call out when the page is read.
class AgentModelsRoad : public kavo_test::SectionWindow {
protected:
  // Opens the window on the device as the test has set it and shows Agent
  // Models once its first snapshot is in.
  void open() {
    open_section(SettingsSection::agent_models, kavo_test::window_of(tall_window));
    settle();
  }

  // Needs the page to be open, since the pane that is found is dereferenced straight away. It is
  // looked up anew on each use, so no reference is kept across frames.
  AgentModelsPane& pane() { return *kavo_test::find_widget<AgentModelsPane>(driver->root()); }

  // Runs the frames that are due and waits for the pane's call to the
  // service, as often as one is out.
  void settle() {
    driver->pump();
    // A loop and not a single wait, because taking in one answer can start the next call, for
    // instance that of a request that was waiting. A worker that stays silent fails the test
    // instead of hanging it.
    while (pane().awaits_service()) {
      if (!kavo_test::wait_for_wake(*driver)) {
        ADD_FAILURE() << "the service's worker never answered";
        return;
      }
      driver->pump();
    }
  }

  // Does what an agent does: starts the action, then runs frames and asks for the outcome until
  // there is one, at most 64 times. An action that is refused at once skips the loop, and the
  // empty outcome returned then fails the caller's checks as well.
  RoadOutcome invoke(std::string_view resource, std::string_view action) {
    auto ticket = road->invoke(driver->loop(), resource, action, {});
    EXPECT_TRUE(ticket) << ticket.error().display();
    for (int frame = 0; ticket && frame < 64; ++frame) {
      settle();
      // Two levels have to be told apart: the outer one says whether polling itself worked, the
      // inner one whether the outcome is in yet. An empty inner value means still running.
      if (auto outcome = road->poll(driver->loop(), *ticket, false); outcome && *outcome) {
        // Settles once more, so that the page and the device are up to date when the caller looks
        // at them.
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
    // The last card of the name: a model's own card comes after the
    // recommendation that may name it.
    auto texts = page();
    // The search runs backwards, so the step back from the match leads to the text after the
    // title. In "A", "x", "A", "Ready" the match for "A" is the third text and the result is
    // "Ready". A title that is missing or comes last gives an empty string.
    auto found = std::find(texts.rbegin(), texts.rend(), card);
    return found == texts.rend() || found == texts.rbegin() ? "" : *std::prev(found);
  }
  // Replaces the whole status object, so nothing of an earlier state stays beside the new one.
  void set_accelerator(const std::string& state) {
    device.edit([&](Json& d) { d["models"]["accelerator_setup"]["status"] = {{"state", state}}; });
  }
  // Reads the device itself, not the page, so a test can check that a change really took place
  // there. It takes the first model of the list and so needs that model to be still installed.
  Json compact() { return device.document()["models"]["models"][0]; }
  kavo_ui::Button* button(std::string_view id) { return kavo_test::find_widget<kavo_ui::Button>(driver->root(), id); }
  // A click on the button's centre, and the frames and calls it starts.
  void click(std::string_view id) {
    auto* pressed = button(id);
    // A failed ASSERT leaves this helper alone and not the test that called it; the test goes on
    // and its own checks will fail in turn.
    ASSERT_NE(pressed, nullptr) << id;
    const auto rect = pressed->get_rect();
    driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
    settle();
  }
  std::string accelerator_state() { return device.document()["models"]["accelerator_setup"]["status"]["state"]; }

  kavo_test::UpdateDevice device;
};

// On the simulated device a snapshot also moves the staging on, so the progress seen here is
// driven by the pane's polling. The page therefore shows the state before the one the device is
// in.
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
  // The refresh reported "Queued" and then advanced the device, so the page and the device differ
  // by one step at this point.
  EXPECT_EQ(accelerator_state(), "staging") << "that refresh moved the staging on";

  for (const std::string badge : {"Staging", "Restart required"}) {
    // Up to 20 steps of 100 ms give 2 s for each badge, room for two polls at 750 ms. The loop
    // stops at the wanted badge, so the next one is not run past.
    for (int step = 0; step < 20 && badge_of("Accelerator support") != badge; ++step) {
      driver->clock().advance(milliseconds(100));
      settle();
    }
    EXPECT_EQ(badge_of("Accelerator support"), badge);
  }
  // Requiring a restart ends the work the pane can follow, so it stops asking for wakes.
  EXPECT_FALSE(pane().needs_idle_sync());
}

TEST_F(AgentModelsRoad, ARefusedStagingEndsFailedAndIsShown) {
  set_accelerator("available");
  // The reason given to the device does not turn up in the message below. The pane reports the
  // refusal in the wording of the service.
  device.fault("models.stage-accelerator", "no signed boot pack");
  open();
  auto outcome = invoke(agent_models_id, "stage-accelerator");
  const std::string message = "Accelerator setup could not start: accelerator setup service refused the request";
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, message);
  EXPECT_EQ(badge_of("Local model service"), message);
  EXPECT_EQ(badge_of("Accelerator support"), "Ready to set up");
}

constexpr std::string_view compact_model = "settings.agent-model:kavo-compact-3b";
// The widget ids hold the model's key, in which each "-" of kavo-compact-3b is written as _2d.
const std::string compact_stop = "agent-models-stop-agent_models.local.kavo_2dcompact_2d3b.stop";
const std::string compact_remove = "agent-models-remove-agent_models.local.kavo_2dcompact_2d3b.remove";

// Each action is checked in the outcome, on the device and on the page, so an action that is only
// reported, or only drawn, would be caught.
TEST_F(AgentModelsRoad, AnAgentStartsStopsAndRemovesTheCompactModel) {
  open();
  auto started = invoke(compact_model, "start");
  EXPECT_EQ(started.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(started.message, "Start request accepted by the local model manager");
  EXPECT_EQ(compact()["phase"]["running"], true);
  EXPECT_EQ(badge_of("Kavo Compact 3B"), "Running");
  ASSERT_NE(button(compact_stop), nullptr);
  EXPECT_EQ(button(compact_stop)->label(), "Stop");

  auto stopped = invoke(compact_model, "stop");
  EXPECT_EQ(stopped.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(stopped.message, "Stop request accepted by the local model manager");
  EXPECT_EQ(compact()["phase"]["running"], false);
  EXPECT_EQ(badge_of("Kavo Compact 3B"), "Ready");

  auto removed = invoke(compact_model, "remove");
  EXPECT_EQ(removed.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(removed.message, "Remove… request accepted by the local model manager");
  // Looks at the list itself, because compact reads its first entry and there is none any more.
  EXPECT_TRUE(device.document()["models"]["models"].empty()) << "removed at once, with no confirmation";
  EXPECT_TRUE(shows("Models on this device"));
}

// The provider profile in the device's document is kept in step with the snapshots: a serving
// model creates and enables it, and the refresh after a stop or start switches it.
TEST_F(AgentModelsRoad, TheLocalProviderFollowsTheServingModel) {
  const std::string endpoint = "http://127.0.0.1:8000/v1";
  device.edit([&](Json& d) {
    auto& phase = d["models"]["models"][0]["phase"];
    phase["running"] = true;
    phase["endpoint"] = {{"url", endpoint}, {"model_id", "kavo-compact-3b"}};
  });
  open();
  // Reads the document afresh on each call, so changes made by the pane are seen. With no local
  // provider it returns a null value, which is why the first check asks for an object before any
  // field is read.
  auto local = [&] {
    Json stored = device.document();
    for (const auto& provider : stored["agent_providers"]["providers"]) {
      if (provider["placement"] == "local") {
        return provider;
      }
    }
    return Json();
  };
  ASSERT_TRUE(local().is_object()) << "the first snapshot made the local profile";
  EXPECT_EQ(local()["enabled"], true);
  EXPECT_EQ(local()["endpoint"], endpoint);
  EXPECT_EQ(local()["selected_model"], "kavo-compact-3b");

  EXPECT_EQ(invoke(compact_model, "stop").kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(local()["enabled"], false) << "the refresh after the call";
  // Stopping disables the profile but leaves its address in place; the start that follows enables
  // the same profile again.
  EXPECT_EQ(local()["endpoint"], endpoint);
  EXPECT_EQ(invoke(compact_model, "start").kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(local()["enabled"], true);
}

// The resource names the model and no revision, so the revision in the command comes from the
// recommendation. The license flag is passed although the page never opened its confirmation.
TEST_F(AgentModelsRoad, AnAgentInstallsTheRecommendationWithoutTheConfirmation) {
  open();
  auto installed = invoke("settings.agent-model-recommendation:kavo-assist-8b", "install");
  EXPECT_EQ(installed.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(installed.message, "Model installation request accepted by the local model manager");
  EXPECT_FALSE(shows("Accept license & download"));
  EXPECT_EQ(badge_of("Kavo Assist 8B"), "Downloading");
  auto bars = kavo_test::find_all<kavo_ui::ProgressBar>(driver->root());
  ASSERT_EQ(bars.size(), 1U);
  EXPECT_EQ(bars[0]->label(), "Downloading Kavo Assist 8B");
  // The last command is a snapshot, which shows that the refresh ran after the install. The badge
  // and the bar above come from that refresh.
  EXPECT_EQ(device.command_log().back(), "kavo-model-manager snapshot --format json");
  EXPECT_TRUE(kavo_test::shows(device.command_log(),
                               "kavo-model-manager install --model kavo-assist-8b --revision 2026.11.1 "
                               "--accept-license"));
}

// The failure has to agree in three places: the outcome with its code, the status line on the
// services card, and the device, where the model is still not running.
TEST_F(AgentModelsRoad, ARefusedStartIsTheOutcomeAndTheServicesCard) {
  device.fault("models.start", "no accelerator memory left");
  open();
  auto outcome = invoke(compact_model, "start");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, "Start failed: model service refused start");
  EXPECT_EQ(outcome.code, "device_local_operation_failed");
  EXPECT_EQ(badge_of("Local model service"), "Start failed: model service refused start");
  EXPECT_EQ(compact()["phase"]["running"], false);
}

TEST_F(AgentModelsRoad, ClicksSetUpCancelConfirmAndRemoveInTwoPresses) {
  // The install is made to fail on purpose. Its message then stays on the services card, and the
  // removal below can be checked not to overwrite it.
  device.fault("models.install", "catalog signature expired");
  open();
  click("agent-models-setup-local");
  for (const std::string row :
       {"Download", "Storage after install", "Source", "Pinned revision", "License", "Accept license & download"}) {
    EXPECT_TRUE(shows(row)) << row;
  }
  EXPECT_TRUE(shows("By continuing, you accept the model license at https://www.apache.org/licenses/LICENSE-2.0"));
  click("agent-models-cancel-install");
  EXPECT_FALSE(shows("Accept license & download"));
  EXPECT_TRUE(shows("Set up on this device"));

  click("agent-models-setup-local");
  // The license is read before its acceptance takes a press.
  click("agent-models-confirm-install");
  EXPECT_TRUE(shows("Accept license & download")) << "a press at once is not taken";
  // Moves the clock past the button's waiting time. The same press as before now counts and leads
  // to the install that fails.
  driver->advance(kavo_ui::Button::confirmation_wait);
  click("agent-models-confirm-install");
  EXPECT_EQ(badge_of("Local model service"), "Installation could not start: model service refused the installation");

  // The closed confirmation moved the cards: the person looks before the
  // next click.
  driver->advance(kavo_ui::double_click_time);
  click(compact_remove);
  // The model's card asks, beside its buttons; the services card keeps its line.
  EXPECT_TRUE(shows("Remove Kavo Compact 3B? This deletes its 2.3 GiB local snapshot. Tasks and workspace data are "
                    "unchanged."));
  EXPECT_EQ(badge_of("Local model service"), "Installation could not start: model service refused the installation");
  ASSERT_NE(button(compact_remove), nullptr);
  EXPECT_EQ(button(compact_remove)->label(), "Confirm remove");
  EXPECT_FALSE(device.document()["models"]["models"].empty());
  // The second press of a removal has the same waiting time as the license button, so the clock
  // has to move here as well.
  driver->advance(kavo_ui::Button::confirmation_wait);
  click(compact_remove);
  EXPECT_TRUE(device.document()["models"]["models"].empty());
  EXPECT_TRUE(shows("Models on this device"));
}

TEST_F(AgentModelsRoad, TheWindowKeepsAnsweringWhileASlowStartRuns) {
  open();
  auto held = std::make_shared<HeldWorkers>();
  // Put in after open, so the first snapshot is answered as usual. From here the helpers that
  // settle cannot be used until the job is run, because they would wait for a worker that is being
  // held.
  pane().use_workers(WorkerStarter::holding(held));
  auto ticket = road->invoke(driver->loop(), compact_model, "start", {});
  ASSERT_TRUE(ticket) << ticket.error().display();

  // The tool takes 2 s of the driver's clock; the window draws and answers
  // meanwhile.
  const auto frames = driver->frames();
  for (int step = 0; step < 20; ++step) {
    driver->advance(milliseconds(100));
    driver->run_frame();
  }
  EXPECT_GT(driver->frames(), frames + 10);
  EXPECT_TRUE(pane().awaits_service());
  // The answer is delivered through the callback before answer_request returns, which is why it
  // can be checked on the very next line. A window blocked by the start could not give it.
  std::optional<nlohmann::ordered_json> state;
  kavo_ui::answer_request(
      driver->loop(), *road, agent_bridge::StateRequest{}, [&](nlohmann::ordered_json answer) { state = answer; });
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->contains("error")) << state->dump();
  auto polled = road->poll(driver->loop(), *ticket, false);
  // Polling works, so the outer value is there, while the empty inner one says that the start has
  // no outcome yet.
  ASSERT_TRUE(polled);
  EXPECT_FALSE(*polled) << "still running";

  EXPECT_GE(held->run_all(), 1U);
  // The answer lies ready once the job has run, but the pane takes it in during a frame, and only
  // then can the road report the outcome.
  driver->pump();
  polled = road->poll(driver->loop(), *ticket, false);
  ASSERT_TRUE(polled && *polled);
  EXPECT_EQ((*polled)->message, "Start request accepted by the local model manager");
  EXPECT_EQ(compact()["phase"]["running"], true);
}

TEST_F(AgentModelsRoad, PollingFollowsADownloadAtMostEvery750Milliseconds) {
  device.edit([](Json& d) {
    auto& model = d["models"]["models"][0];
    // Sets a fresh download, 0 bytes of 4 GiB, before the window opens. The first snapshot then
    // finds work in progress, and polling starts from there.
    model["phase"] = {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", 4ULL << 30}};
  });
  open();
  EXPECT_EQ(badge_of("Kavo Compact 3B"), "Downloading");
  std::vector<std::string> badges = {"Downloading"};
  std::vector<kavo_ui::Instant> refreshes;
  // The limit of 200 steps is 20 s on the test's clock, so a download that never finishes ends the
  // loop and fails the comparison of the badges.
  for (int step = 0; step < 200 && badges.back() != "Ready"; ++step) {
    driver->clock().advance(milliseconds(100));
    driver->pump();
    // Has to be looked at between pump and settle: pump is what starts a poll that is due, and
    // settle takes in its answer, after which no call is out.
    if (pane().awaits_service()) {
      refreshes.push_back(driver->clock().now());
    }
    settle();
    if (badge_of("Kavo Compact 3B") != badges.back()) {
      badges.push_back(badge_of("Kavo Compact 3B"));
    }
  }
  EXPECT_EQ(badges, (std::vector<std::string>{"Downloading", "Installing", "Ready"}));
  // Makes sure there are enough intervals to compare; with an empty list the loop below would pass
  // without checking anything.
  ASSERT_GE(refreshes.size(), 7U);
  for (std::size_t i = 1; i < refreshes.size(); ++i) {
    // Time moves in steps of 100 ms, so after seven steps, 700 ms, no poll is due and the eighth,
    // at 800 ms, is the first that can bring one.
    EXPECT_GE(refreshes[i].to_steady() - refreshes[i - 1].to_steady(), milliseconds(750)) << i;
  }

  EXPECT_FALSE(pane().needs_idle_sync());
  // The log is counted instead of searched, so a run of the tool for any purpose would show.
  // Thirty seconds would hold 40 polling intervals.
  const auto runs = device.command_log().size();
  driver->advance(std::chrono::seconds(30));
  settle();
  EXPECT_EQ(device.command_log().size(), runs) << "nothing in progress: the tool is not run";
}

} // namespace
} // namespace settings::panes
