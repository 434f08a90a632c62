// The Agent Models pane synced by hand on a fake service: the first
// snapshot and its fallback, requests and their outcomes, and polling on the
// frame's clock.

#include "agent_models_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/agent_models/agent_models_keys.hpp"

#include <kavo_ui/widgets/card.hpp>

namespace settings::panes::agent_models_test {
namespace {

namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;
using std::chrono::milliseconds;

const std::string accepted_stage = "Accelerator setup request accepted by the local model manager";

InstalledLocalModel downloading(std::uint64_t done, std::uint64_t total) {
  return {test_package("dl"), phase::Downloading{done, total}};
}

InstalledLocalModel ready(const std::string& id) {
  return {test_package(id), phase::Ready{false, std::nullopt}};
}

TEST_F(AgentModelsPaneTest, TheFirstSnapshotIsAskedForOnAWorkerWhileThePageSaysSo) {
  auto pane = open({snapshot_of({ready("m1")})});
  sync(*pane);
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Asking the local model service about this device…"));
  waker->wait();
  sync(*pane);
  const auto texts = page(*pane);
  EXPECT_FALSE(kavo_test::shows(texts, "Asking the local model service about this device…"));
  EXPECT_TRUE(kavo_test::shows(texts, "m1 model"));
  EXPECT_EQ(models->snapshots_taken(), 1);
}

TEST_F(AgentModelsPaneTest, AFailedFirstSnapshotShowsOnlyThePrivacyAndUnavailableCards) {
  auto pane = opened({std::unexpected(std::string("model service is unavailable: gone"))});
  const auto texts = page(*pane);
  EXPECT_EQ(texts.front(), "Private by design");
  EXPECT_TRUE(kavo_test::shows(texts, "Local model service unavailable"));
  EXPECT_TRUE(kavo_test::shows(texts,
                               "Install or start kavo-model-manager to inspect hardware, install models, or manage "
                               "local model lifecycle. Existing hosted providers remain available below."));
  EXPECT_FALSE(kavo_test::shows(texts, "Recommended for this device"));
  EXPECT_FALSE(kavo_test::shows(texts, "Local model service")) << "the status line is not shown in this state";
  EXPECT_EQ(pane->shown_status(),
            "The local model service is unavailable (model service is unavailable: gone). Install or start "
            "kavo-model-manager to inspect hardware, install models, or manage local model lifecycle.");
  EXPECT_FALSE(pane->needs_idle_sync());
}

TEST_F(AgentModelsPaneTest, AWorkerThatCannotStartCountsAsAnUnavailableService) {
  auto pane = open({snapshot_of({ready("m1")})});
  pane->use_workers(WorkerStarter::refusing_threads());
  sync(*pane);
  sync(*pane);
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Local model service unavailable"));
  EXPECT_EQ(models->snapshots_taken(), 0);
}

TEST_F(AgentModelsPaneTest, AStagingRequestCallsTheServiceRefreshesAndSucceeds) {
  auto pane = opened({snapshot_of({}, setup_state::Available{}), snapshot_of({}, setup_state::Queued{})});
  request(agent_model_operation::StageAccelerator{});
  sync_answered(*pane);
  EXPECT_EQ(models->stage_calls, 1);
  EXPECT_EQ(models->snapshots_taken(), 2) << "the refresh after the request";
  EXPECT_EQ(status.snapshot(),
            OperationStatus::succeeded(R"(settings.agent-model-operation:"StageAccelerator")", accepted_stage));
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Queued"));
  EXPECT_EQ(requests.snapshot(), DeviceLocalRequest::none());
  EXPECT_FALSE(pane->shown_status());
}

TEST_F(AgentModelsPaneTest, AFailedStagingIsTheOutcomeAndTheStatusLine) {
  models->staged = std::unexpected(std::string("accelerator setup service refused the request"));
  auto pane = opened({snapshot_of({}, setup_state::Available{})});
  request(agent_model_operation::StageAccelerator{});
  sync_answered(*pane);
  const std::string message = "Accelerator setup could not start: accelerator setup service refused the request";
  EXPECT_EQ(status.snapshot(),
            OperationStatus::failed(R"(settings.agent-model-operation:"StageAccelerator")", message));
  EXPECT_EQ(models->snapshots_taken(), 1) << "no refresh after a refusal";
  const auto texts = page(*pane);
  auto card = std::find(texts.begin(), texts.end(), "Local model service");
  ASSERT_NE(card, texts.end());
  EXPECT_EQ(*std::next(card), message);
}

TEST_F(AgentModelsPaneTest, APressOfTheSetupButtonStagesWithoutTouchingTheStatus) {
  auto pane = opened({snapshot_of({}, setup_state::Available{}), snapshot_of({}, setup_state::Queued{})});
  put_state(pane->own_document(), agent_models_keys::accelerator_setup, true);
  sync_answered(*pane);
  EXPECT_EQ(models->stage_calls, 1);
  EXPECT_EQ(status.snapshot(), OperationStatus::idle()) << "a person's own click publishes nothing";
  EXPECT_EQ(read_state_bool(pane->own_document(), kavo_ui::ObjId::root(), agent_models_keys::accelerator_setup), false);
}

TEST_F(AgentModelsPaneTest, AnyOtherRequestEndsAtOnceAndWritesNoPress) {
  auto pane = opened({snapshot_of({ready("m1")})});
  const std::vector<AgentModelOperation> operations = {
      agent_model_operation::Start{"m1"},
      agent_model_operation::Stop{"m1"},
      agent_model_operation::Remove{"m1"},
      agent_model_operation::Retry{"m1", "r1"},
      agent_model_operation::Install{"m1", "r1"},
  };
  for (const auto& operation : operations) {
    request(operation);
    sync(*pane);
    const auto text = encode_agent_model_operation(agent_model_operation::kind, operation);
    EXPECT_EQ(status.snapshot(),
              OperationStatus::failed(text, "This local model action is not available on this device yet."));
    EXPECT_EQ(requests.snapshot(), DeviceLocalRequest::none());
  }
  const auto& document = pane->own_document();
  const auto root = kavo_ui::ObjId::root();
  EXPECT_EQ(read_state_bool(document, root, agent_models_keys::model_action("m1", ModelAction::start)), false);
  EXPECT_EQ(read_state_bool(document, root, agent_models_keys::model_action("m1", ModelAction::remove)), false);
  EXPECT_EQ(read_state_bool(document, root, agent_models_keys::local_confirm), false);
  EXPECT_EQ(models->other_calls, 0);
}

TEST_F(AgentModelsPaneTest, TheFirstSyncsClearEveryFixedAndOfferedKey) {
  auto pane = opened({snapshot_of({ready("m-1"), {test_package("broken"), phase::Error{"disk"}}})});
  const auto& document = pane->own_document();
  const auto root = kavo_ui::ObjId::root();
  std::vector<std::string> keys(agent_models_keys::fixed.begin(), agent_models_keys::fixed.end());
  for (const std::string key : {"agent_models.local.m_2d1.start",
                                "agent_models.local.m_2d1.remove",
                                "agent_models.local.broken.retry",
                                "agent_models.local.broken.remove"}) {
    keys.push_back(key);
  }
  for (const auto& key : keys) {
    EXPECT_EQ(read_state_bool(document, root, key), false) << key;
  }
}

TEST_F(AgentModelsPaneTest, PollsOnTheFramesClockOnlyWhileWorkIsInProgress) {
  auto pane = opened({snapshot_of({downloading(0, 400)}),
                      snapshot_of({downloading(100, 400)}),
                      snapshot_of({{test_package("dl"), phase::Installing{"Unpacking", 50}}}),
                      snapshot_of({{test_package("dl"), phase::Ready{false, std::nullopt}}})});
  EXPECT_TRUE(pane->needs_idle_sync());
  for (int step = 0; step < 7; ++step) {
    now = now.after(milliseconds(100));
    sync(*pane);
  }
  EXPECT_EQ(models->snapshots_taken(), 1) << "700 ms after the last answer";
  now = now.after(milliseconds(50));
  sync_answered(*pane);
  EXPECT_EQ(models->snapshots_taken(), 2);
  EXPECT_EQ(status_of_model(*pane), "Downloading");

  now = now.after(milliseconds(749));
  sync(*pane);
  EXPECT_EQ(models->snapshots_taken(), 2);
  now = now.after(milliseconds(1));
  sync_answered(*pane);
  EXPECT_EQ(status_of_model(*pane), "Installing");
  now = now.after(milliseconds(750));
  sync_answered(*pane);
  EXPECT_EQ(status_of_model(*pane), "Ready");
  EXPECT_EQ(models->snapshots_taken(), 4);

  EXPECT_FALSE(pane->needs_idle_sync()) << "nothing in progress: no wake";
  now = now.after(std::chrono::seconds(60));
  sync(*pane);
  sync(*pane);
  EXPECT_EQ(models->snapshots_taken(), 4) << "and no tool run";
}

TEST_F(AgentModelsPaneTest, AFailedRefreshKeepsTheSnapshotUntilTheServiceAnswersAgain) {
  auto pane = opened({snapshot_of({downloading(0, 400)}),
                      std::unexpected(std::string("model service is unavailable: timed out")),
                      snapshot_of({downloading(200, 400)})});
  now = now.after(milliseconds(750));
  sync_answered(*pane);
  EXPECT_EQ(pane->shown_status(), "Could not refresh local models: model service is unavailable: timed out");
  auto texts = page(*pane);
  EXPECT_TRUE(kavo_test::shows(texts, "Local model service unavailable"));
  EXPECT_FALSE(kavo_test::shows(texts, "dl model"));
  EXPECT_TRUE(pane->needs_idle_sync()) << "the kept snapshot still has work in progress";

  now = now.after(milliseconds(750));
  sync_answered(*pane);
  texts = page(*pane);
  EXPECT_FALSE(pane->shown_status());
  EXPECT_TRUE(kavo_test::shows(texts, "dl model"));
  EXPECT_EQ(status_of_model(*pane), "Downloading");
  EXPECT_FALSE(kavo_test::shows(texts, "Local model service unavailable"));
}

TEST(AgentModelsKeys, EveryOtherByteOfTheIdIsWrittenInHex) {
  struct Case {
    std::string id;
    ModelAction action;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"m-1", ModelAction::start, "agent_models.local.m_2d1.start"},
      {"m.1", ModelAction::start, "agent_models.local.m_2e1.start"},
      {"compact-4b", ModelAction::remove, "agent_models.local.compact_2d4b.remove"},
      {"Plain42", ModelAction::stop, "agent_models.local.Plain42.stop"},
      {"é", ModelAction::retry, "agent_models.local._c3_a9.retry"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agent_models_keys::model_action(c.id, c.action), c.key) << c.id;
  }
}

} // namespace
} // namespace settings::panes::agent_models_test
