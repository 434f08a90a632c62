// The Agent Models pane synced by hand on a fake service: the first
// snapshot and its fallback, requests and their outcomes, and polling on the
// frame's clock.

#include "agent_models_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/agent_models/agent_models_keys.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

namespace settings::panes::agent_models_test {
namespace {

namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;
using std::chrono::milliseconds;

// The success message of a staging request. It is the outcome of the service's answer to the
// request, not a claim that the accelerator is set up.
const std::string accepted_stage = "Accelerator setup request accepted by the local model manager";

// The package id is fixed to "dl", so snapshots built with different counts are successive states
// of one model: downloading(0, 400) and then downloading(100, 400) is the same download moving on.
InstalledLocalModel downloading(std::uint64_t done, std::uint64_t total) {
  return {test_package("dl"), phase::Downloading{done, total}};
}

// The false makes the model installed but not running. Tests that need a running model build Ready
// with true themselves, and the page then calls it "Running" instead of "Ready".
InstalledLocalModel ready(const std::string& id) {
  return {test_package(id), phase::Ready{false, std::nullopt}};
}

// Uses open, which hands over a pane that has not synced yet, so the state before the first answer
// can be seen. Tests that start from a known snapshot use opened instead.
TEST_F(AgentModelsPaneTest, TheFirstSnapshotIsAskedForOnAWorkerWhileThePageSaysSo) {
  auto pane = open({snapshot_of({ready("m1")})});
  sync(*pane);
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Asking the local model service about this device…"));
  // The answer reaches the page through a sync that comes after the worker is done. Without this
  // wait the second sync would race the worker, and the page might still say it is asking.
  waker->wait();
  sync(*pane);
  const auto texts = page(*pane);
  EXPECT_FALSE(kavo_test::shows(texts, "Asking the local model service about this device…"));
  EXPECT_TRUE(kavo_test::shows(texts, "m1 model"));
  // Two syncs and one snapshot: taking the answer in must not ask for another one while the model
  // is merely ready.
  EXPECT_EQ(models->snapshots_taken(), 1);
}

// With no earlier snapshot to fall back on, nothing about the device can be shown. The error text
// of the service appears inside the longer status sentence, in brackets, while the card on the
// page carries fixed advice.
TEST_F(AgentModelsPaneTest, AFailedFirstSnapshotShowsOnlyThePrivacyAndUnavailableCards) {
  auto pane = opened({std::unexpected(std::string("model service is unavailable: gone"))});
  const auto texts = page(*pane);
  EXPECT_EQ(texts.front(), "Private by design");
  EXPECT_TRUE(kavo_test::shows(texts, "Local model service unavailable"));
  EXPECT_TRUE(kavo_test::shows(texts,
                               "Install or start kavo-model-manager to inspect hardware, install models, or manage "
                               "local model lifecycle. Existing hosted providers remain available below."));
  EXPECT_FALSE(kavo_test::shows(texts, "Recommended for this device"));
  // The lookup compares whole texts: "Local model service unavailable" is on the page at this
  // moment and contains this title, yet the title alone must not be found.
  EXPECT_FALSE(kavo_test::shows(texts, "Local model service")) << "the status line is not shown in this state";
  EXPECT_EQ(pane->shown_status(),
            "The local model service is unavailable (model service is unavailable: gone). Install or start "
            "kavo-model-manager to inspect hardware, install models, or manage local model lifecycle.");
  // A failed first snapshot leaves no work in progress to follow, so the pane asks for no wakes.
  // Compare a failed refresh, which keeps polling because an older snapshot is still held.
  EXPECT_FALSE(pane->needs_idle_sync());
}

TEST_F(AgentModelsPaneTest, AWorkerThatCannotStartCountsAsAnUnavailableService) {
  auto pane = open({snapshot_of({ready("m1")})});
  // The starter has to be replaced before the first sync, because that sync is the one that asks
  // for the snapshot.
  pane->use_workers(WorkerStarter::refusing_threads());
  sync(*pane);
  sync(*pane);
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Local model service unavailable"));
  // Zero shows that the unavailable card comes from the worker that could not start. The fake has
  // a good snapshot ready and was never asked for it.
  EXPECT_EQ(models->snapshots_taken(), 0);
}

TEST_F(AgentModelsPaneTest, AStagingRequestCallsTheServiceRefreshesAndSucceeds) {
  // The first snapshot is used up while opening and the second answers the refresh after the call,
  // so "Queued" on the page proves that the refresh was taken in.
  auto pane = opened({snapshot_of({}, setup_state::Available{}), snapshot_of({}, setup_state::Queued{})});
  request(agent_model_operation::StageAccelerator{});
  sync_answered(*pane);
  EXPECT_EQ(models->stage_calls, 1);
  EXPECT_EQ(models->snapshots_taken(), 2) << "the refresh after the request";
  // The status names the operation in its encoded form, so whoever asked can tell whose outcome it
  // is. An operation without fields is encoded as a quoted name, one with fields as an object, as
  // with Start and its id further down.
  EXPECT_EQ(status.snapshot(),
            OperationStatus::succeeded(R"(settings.agent-model-operation:"StageAccelerator")", accepted_stage));
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Queued"));
  // The request slot must be empty again, or a later sync would take the same request a second
  // time.
  EXPECT_EQ(requests.snapshot(), DeviceLocalRequest::none());
  EXPECT_FALSE(pane->shown_status());
}

TEST_F(AgentModelsPaneTest, AFailedStagingIsTheOutcomeAndTheStatusLine) {
  // The refusal is set on the fake before the pane opens. The pane puts its own "Accelerator setup
  // could not start: " in front of this text to make the message expected below.
  models->staged = std::unexpected(std::string("accelerator setup service refused the request"));
  auto pane = opened({snapshot_of({}, setup_state::Available{})});
  request(agent_model_operation::StageAccelerator{});
  sync_answered(*pane);
  const std::string message = "Accelerator setup could not start: accelerator setup service refused the request";
  EXPECT_EQ(status.snapshot(),
            OperationStatus::failed(R"(settings.agent-model-operation:"StageAccelerator")", message));
  EXPECT_EQ(models->snapshots_taken(), 1) << "no refresh after a refusal";
  const auto texts = page(*pane);
  // The page's texts come in reading order, so the status line is the text straight after the
  // card's title. Searching for the message alone would not show which card carries it.
  auto card = std::find(texts.begin(), texts.end(), "Local model service");
  ASSERT_NE(card, texts.end());
  EXPECT_EQ(*std::next(card), message);
}

// The counterpart of the staging request: the same service call, but started by the page's own
// button. The status belongs to requests, so it has to stay idle here.
TEST_F(AgentModelsPaneTest, APressOfTheSetupButtonStagesWithoutTouchingTheStatus) {
  auto pane = opened({snapshot_of({}, setup_state::Available{}), snapshot_of({}, setup_state::Queued{})});
  // A press is a true written under the button's key in the pane's own document. The next sync
  // finds it there and acts on it, so tests can press without drawing or clicking.
  put_state(pane->own_document(), agent_models_keys::accelerator_setup, true);
  sync_answered(*pane);
  EXPECT_EQ(models->stage_calls, 1);
  EXPECT_EQ(status.snapshot(), OperationStatus::idle()) << "a person's own click publishes nothing";
  // The press must be taken back once it is used. A key left true would stage the accelerator
  // again on the next sync.
  EXPECT_EQ(read_state_bool(pane->own_document(), kavo_ui::ObjId::root(), agent_models_keys::accelerator_setup), false);
}

// Every key a press of the page can write for the models of `taken`.
std::vector<std::string> press_keys(const LocalModelSnapshot& taken) {
  // The fixed keys come first, then four for each model whatever its phase, so the list also holds
  // actions the page does not offer. Four models give 16 keys on top of the fixed ones.
  std::vector<std::string> keys(agent_models_keys::fixed.begin(), agent_models_keys::fixed.end());
  for (const auto& model : taken.models) {
    for (auto action : {ModelAction::start, ModelAction::stop, ModelAction::remove, ModelAction::retry}) {
      keys.push_back(agent_models_keys::model_action(model.package.id, action));
    }
  }
  return keys;
}

// Runs each operation against a pane of its own and checks four things: the outcome, the calls
// that reached the service, that no press is left behind, and that an ordinary start still works
// afterwards.
TEST_F(AgentModelsPaneTest, RequestsAreCarriedOutOnlyWhereTheSnapshotOffersThem) {
  namespace op = agent_model_operation;
  // One model for each phase that matters: installed, running, downloading and failed. Each action
  // on an installed model thus has one that offers it and at least one that must refuse it.
  auto device = snapshot_of({ready("idle"),
                             {test_package("run"), phase::Ready{true, std::nullopt}},
                             downloading(1, 4),
                             {test_package("bad"), phase::Error{"checksum mismatch"}}});
  device.recommendation = test_package("rec");
  // The same device without its recommendation. Install of rec at r1 succeeds on the one and must
  // fail on the other, which shows that the offer decides and not the request.
  auto no_release = device;
  no_release.recommendation.reset();
  const std::string not_offered = "That model release is not offered on this device.";
  const std::string not_available = "That local model is not available for this action.";
  // An empty call means that nothing may reach the service. The recommended flag picks the device
  // the case runs on and is false in the last case alone.
  struct Case {
    AgentModelOperation operation;
    std::string call;
    bool succeeds;
    std::string message;
    bool recommended = true;
  };
  // Retry is matched by model alone: the request says r7, yet the service is asked for r1, the
  // revision of the package in the snapshot. Install is stricter, as r2 is refused where r1 is
  // offered. Remove takes ready and failed models, but not one that is still downloading.
  const std::vector<Case> cases = {
      {op::Start{"idle"}, "start idle", true, "Start request accepted by the local model manager"},
      {op::Stop{"run"}, "stop run", true, "Stop request accepted by the local model manager"},
      {op::Retry{"bad", "r7"}, "install bad@r1", true, "Retry install request accepted by the local model manager"},
      {op::Remove{"idle"}, "remove idle", true, "Remove… request accepted by the local model manager"},
      {op::Remove{"bad"}, "remove bad", true, "Remove… request accepted by the local model manager"},
      {op::Install{"rec", "r1"},
       "install rec@r1",
       true,
       "Model installation request accepted by the local model manager"},
      {op::Start{"run"}, "", false, not_available},
      {op::Start{"dl"}, "", false, not_available},
      {op::Stop{"idle"}, "", false, not_available},
      {op::Retry{"idle", "r1"}, "", false, not_available},
      {op::Remove{"dl"}, "", false, not_available},
      {op::Remove{"gone"}, "", false, not_available},
      {op::Install{"rec", "r2"}, "", false, not_offered},
      {op::Install{"idle", "r1"}, "", false, not_offered},
      {op::Install{"rec", "r1"}, "", false, not_offered, false},
  };
  for (const auto& c : cases) {
    const auto text = encode_agent_model_operation(agent_model_operation::kind, c.operation);
    SCOPED_TRACE(text);
    const auto& taken = c.recommended ? device : no_release;
    // The fake service outlives each case, so the calls of the case before have to go first, or
    // the exact comparisons below would see them.
    models->calls.clear();
    auto pane = opened({taken});
    request(c.operation);
    if (c.succeeds) {
      sync_answered(*pane);
      EXPECT_EQ(status.snapshot(), OperationStatus::succeeded(text, c.message));
      EXPECT_EQ(models->calls_made(), std::vector<std::string>{c.call});
      EXPECT_FALSE(pane->shown_status()) << "the refresh after the call clears the line";
    } else {
      // A refused operation is settled within a single sync. It starts no worker, so there is no
      // answer to wait for, and the checks below confirm that none is out.
      sync(*pane);
      EXPECT_EQ(status.snapshot(), OperationStatus::failed(text, c.message));
      EXPECT_EQ(pane->shown_status(), c.message);
      EXPECT_FALSE(pane->awaits_service());
      EXPECT_TRUE(models->calls_made().empty());
    }
    EXPECT_EQ(requests.snapshot(), DeviceLocalRequest::none());
    for (const auto& key : press_keys(taken)) {
      // Asks for "not true" instead of "false" because the list includes keys the snapshot does
      // not offer, and those may never have been written at all.
      EXPECT_NE(read_state_bool(pane->own_document(), kavo_ui::ObjId::root(), key), true) << key;
    }
    // Nothing armed fires later, and the next request is carried out.
    request(op::Start{"idle"});
    sync_answered(*pane);
    EXPECT_EQ(status.snapshot(),
              OperationStatus::succeeded(encode_agent_model_operation(agent_model_operation::kind, op::Start{"idle"}),
                                         "Start request accepted by the local model manager"));
    EXPECT_EQ(models->calls_made().back(), "start idle");
    // An accepted case has made its own call and then this start, which is two. A refused case
    // made none, so the start is its first.
    EXPECT_EQ(models->calls_made().size(), c.succeeds ? 2U : 1U);
  }
}

// The requests here are offered by the snapshot and do reach the service, which then says no. This
// differs from requests the pane refuses itself, where no call is made.
TEST_F(AgentModelsPaneTest, ARefusedCallIsTheOutcomeTheStatusLineAndNoRefresh) {
  struct Case {
    AgentModelOperation operation;
    std::string verb;
    std::string message;
  };
  auto device = snapshot_of({ready("idle")});
  device.recommendation = test_package("rec");
  const std::vector<Case> cases = {
      {agent_model_operation::Start{"idle"}, "start", "Start failed: model service refused start"},
      {agent_model_operation::Install{"rec", "r1"},
       "install",
       "Installation could not start: model service refused the installation"},
  };
  for (const auto& c : cases) {
    const auto text = encode_agent_model_operation(agent_model_operation::kind, c.operation);
    SCOPED_TRACE(text);
    // The fake's refusal is cut out of the expected message, so the two cannot drift apart. "Start
    // failed: model service refused start" is cut at position 14, which leaves "model service
    // refused start".
    models->refusals = {{c.verb, c.message.substr(c.message.find("model service"))}};
    auto pane = opened({device});
    // The fake counts across both cases, so the count is read after the pane has opened and
    // compared with itself later. A fixed number would hold for the first case and fail for the
    // second.
    const int snapshots = models->snapshots_taken();
    request(c.operation);
    sync_answered(*pane);
    EXPECT_EQ(status.snapshot(), OperationStatus::failed(text, c.message));
    EXPECT_EQ(pane->shown_status(), c.message);
    EXPECT_EQ(models->snapshots_taken(), snapshots);
  }
}

// If punctuation were dropped or replaced by one common character, both models would share a key
// and a start could reach the wrong one. The request names the second model, so picking the first
// match would show up too.
TEST_F(AgentModelsPaneTest, IdsThatDifferOnlyInPunctuationKeepTheirOwnButtons) {
  auto pane = opened({snapshot_of({ready("m-1"), ready("m.1")})});
  request(agent_model_operation::Start{"m.1"});
  sync_answered(*pane);
  EXPECT_EQ(models->calls_made(), std::vector<std::string>{"start m.1"});
  EXPECT_EQ(status.snapshot(),
            OperationStatus::succeeded(R"(settings.agent-model-operation:{"Start":{"id":"m.1"}})",
                                       "Start request accepted by the local model manager"));

  // A button's id is a prefix with the model's key behind it. The byte of "-" is 2d and that of
  // "." is 2e, which is what keeps these two apart.
  const std::vector<std::string> starts = {"agent-models-start-agent_models.local.m_2d1.start",
                                           "agent-models-start-agent_models.local.m_2e1.start"};
  for (const auto& id : starts) {
    ASSERT_NE(kavo_test::find_widget<kavo_ui::Button>(shown(*pane), id), nullptr) << id;
  }
  // Now the other model, by a press this time, so both ways in are shown to tell the two ids
  // apart.
  put_state(pane->own_document(), agent_models_keys::model_action("m-1", ModelAction::start), true);
  sync_answered(*pane);
  EXPECT_EQ(models->calls_made(), (std::vector<std::string>{"start m.1", "start m-1"}));
}

// Goes through the confirmation by hand: a confirm with nothing open, setup, cancel, then setup
// and confirm. The single install checked near the end covers the whole sequence, so the earlier
// presses must not have added one.
TEST_F(AgentModelsPaneTest, SetupOpensTheConfirmationAndOnlyItsConfirmInstalls) {
  auto device = snapshot_of({});
  // The ULL suffix makes the shift 64 bits wide; 4 shifted by 30 is 4,294,967,296, which does not
  // fit in 32 bits.
  device.recommendation = test_package("rec", 4ULL << 30);
  auto pane = opened({device});
  auto& document = pane->own_document();

  // This press must be dropped and not kept for later. Otherwise it would confirm the install as
  // soon as the next step opens the confirmation.
  put_state(document, agent_models_keys::local_confirm, true);
  sync(*pane);
  EXPECT_FALSE(pane->awaits_service()) << "no confirmation open and no Install running";

  put_state(document, agent_models_keys::local_setup, true);
  sync(*pane);
  auto texts = page(*pane);
  for (const std::string row : {"Download", "Storage after install", "Source", "Pinned revision", "License"}) {
    EXPECT_TRUE(kavo_test::shows(texts, row)) << row;
  }
  EXPECT_TRUE(kavo_test::shows(texts, "By continuing, you accept the model license at https://mit.example"));
  EXPECT_NE(kavo_test::find_widget<kavo_ui::Button>(shown(*pane), "agent-models-confirm-install"), nullptr);

  put_state(document, agent_models_keys::local_cancel, true);
  sync(*pane);
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Set up on this device"));
  EXPECT_FALSE(kavo_test::shows(page(*pane), "Accept license & download"));

  // Setup and confirm go into separate syncs, so that the confirm finds a confirmation that is
  // already open.
  put_state(document, agent_models_keys::local_setup, true);
  sync(*pane);
  put_state(document, agent_models_keys::local_confirm, true);
  sync_answered(*pane);
  EXPECT_EQ(models->calls_made(), std::vector<std::string>{"install rec@r1"});
  EXPECT_FALSE(kavo_test::shows(page(*pane), "Accept license & download"));
  EXPECT_EQ(status.snapshot(), OperationStatus::idle()) << "a person's own clicks publish nothing";
}

// Both presses write the same key; what a press means depends on whether the model's question is
// already open. An agent's Remove request takes a different course and removes without asking.
TEST_F(AgentModelsPaneTest, RemoveAsksFirstAndASecondPressRemoves) {
  auto pane = opened({snapshot_of({ready("m1")}), snapshot_of({})});
  const auto key = agent_models_keys::model_action("m1", ModelAction::remove);
  const auto button = "agent-models-remove-" + key;
  put_state(pane->own_document(), key, true);
  sync(*pane);
  // The first press changes the page and nothing else. With no call out, the plain sync above was
  // enough.
  EXPECT_FALSE(pane->awaits_service());
  EXPECT_TRUE(kavo_test::shows(
      page(*pane),
      "Remove m1 model? This deletes its 1.1 GiB local snapshot. Tasks and workspace data are unchanged."));
  EXPECT_EQ(pane->shown_status(), std::nullopt) << "the model's card asks, not the services card";
  ASSERT_NE(kavo_test::find_widget<kavo_ui::Button>(shown(*pane), button), nullptr);
  // The button keeps its id and changes its label, so a person presses the same place again and
  // reads what that press will do.
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(shown(*pane), button)->label(), "Confirm remove");

  put_state(pane->own_document(), key, true);
  sync_answered(*pane);
  EXPECT_EQ(models->calls_made(), std::vector<std::string>{"remove m1"});
  EXPECT_TRUE(kavo_test::shows(page(*pane), "Models on this device"));
  EXPECT_EQ(status.snapshot(), OperationStatus::idle());
}

// A request is judged against the snapshot held when its turn comes, not the one that was there
// when it was made. The start is valid when asked for and no longer valid once the staging's
// refresh is in.
TEST_F(AgentModelsPaneTest, ARequestWhoseModelWentWhileACallWasOutEndsFailed) {
  auto pane = opened({snapshot_of({ready("m1")}, setup_state::Available{}), snapshot_of({}, setup_state::Queued{})});
  // The staging press comes first in sync's order, so the start waits for
  // its call, whose refresh no longer holds the model.
  put_state(pane->own_document(), agent_models_keys::accelerator_setup, true);
  request(agent_model_operation::Start{"m1"});
  sync(*pane);
  // The rest depends on the staging call being out now. If the start had gone first, the model
  // would still have been there and the start would have succeeded.
  ASSERT_TRUE(pane->awaits_service());
  // The request has already left its slot although its own call has not begun. From here the pane
  // has to remember it and give it an outcome.
  EXPECT_EQ(requests.snapshot(), DeviceLocalRequest::none());
  waker->wait();
  // One sync does both: it takes in the staging's answer with the new snapshot, and ends the
  // waiting start, which finds its model gone.
  sync(*pane);
  const auto text = encode_agent_model_operation(agent_model_operation::kind, agent_model_operation::Start{"m1"});
  EXPECT_EQ(status.snapshot(), OperationStatus::failed(text, "That local model is not available for this action."));
  EXPECT_TRUE(models->calls_made().empty());
  EXPECT_NE(read_state_bool(pane->own_document(),
                            kavo_ui::ObjId::root(),
                            agent_models_keys::model_action("m1", ModelAction::start)),
            true);
}

TEST_F(AgentModelsPaneTest, ACallRunsOnItsWorkerWhileThePaneKeepsSyncing) {
  auto held = std::make_shared<HeldWorkers>();
  auto pane =
      opened({snapshot_of({ready("m1")}), snapshot_of({{test_package("m1"), phase::Ready{true, std::nullopt}}})});
  // Held workers collect their jobs until run_all is called. They are put in after opening, so the
  // first snapshot is answered as usual and the start is the job that gets held.
  pane->use_workers(WorkerStarter::holding(held));
  request(agent_model_operation::Start{"m1"});
  const auto text = encode_agent_model_operation(agent_model_operation::kind, agent_model_operation::Start{"m1"});
  // Twenty steps of 100 ms are 2 s, well past the 750 ms polling interval. The syncs must neither
  // block on the held call nor start a second job beside it.
  for (int step = 0; step < 20; ++step) {
    now = now.after(milliseconds(100));
    sync(*pane);
  }
  EXPECT_TRUE(pane->awaits_service());
  EXPECT_TRUE(pane->needs_idle_sync());
  EXPECT_EQ(status.snapshot(), OperationStatus::running(text));
  EXPECT_TRUE(models->calls_made().empty());
  // Exactly one job was held. One sync after it the model reads "Running", which comes from the
  // second snapshot, so the call and its refresh ran in the same job.
  EXPECT_EQ(held->run_all(), 1U);
  sync(*pane);
  EXPECT_EQ(status.snapshot(), OperationStatus::succeeded(text, "Start request accepted by the local model manager"));
  EXPECT_EQ(status_of_model(*pane), "Running");
}

TEST_F(AgentModelsPaneTest, TheFirstSyncsClearEveryFixedAndOfferedKey) {
  auto recommended = snapshot_of({ready("m-1"), {test_package("broken"), phase::Error{"disk"}}});
  recommended.recommendation = test_package("rec");
  auto pane = open({recommended});
  // Presses recorded before the pane's first sync are discarded by it.
  put_state(pane->own_document(), agent_models_keys::local_setup, true);
  put_state(pane->own_document(), agent_models_keys::model_action("m-1", ModelAction::start), true);
  sync_answered(*pane);
  sync(*pane);
  EXPECT_TRUE(models->calls_made().empty());
  EXPECT_FALSE(kavo_test::shows(page(*pane), "Accept license & download"));
  const auto& document = pane->own_document();
  const auto root = kavo_ui::ObjId::root();
  std::vector<std::string> keys(agent_models_keys::fixed.begin(), agent_models_keys::fixed.end());
  // The offered keys only: a ready model has start and remove, a failed one retry and remove. The
  // keys are spelled out here instead of built, so a change in their form is noticed.
  for (const std::string key : {"agent_models.local.m_2d1.start",
                                "agent_models.local.m_2d1.remove",
                                "agent_models.local.broken.retry",
                                "agent_models.local.broken.remove"}) {
    keys.push_back(key);
  }
  for (const auto& key : keys) {
    // Has to be false and not merely absent: each of these keys must have been written, so that a
    // button bound to it finds a value.
    EXPECT_EQ(read_state_bool(document, root, key), false) << key;
  }
}

// The clock moves only when the test moves it, so asking and answering happen at the same instant
// and each interval can be measured to the millisecond.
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
  // Brings the time since the last answer from 700 to exactly 750 ms, which is already enough for
  // the next snapshot.
  now = now.after(milliseconds(50));
  sync_answered(*pane);
  EXPECT_EQ(models->snapshots_taken(), 2);
  EXPECT_EQ(status_of_model(*pane), "Downloading");

  // The other side of the limit: 749 ms must not poll and one more must. The interval starts
  // afresh with each answer.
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
  // A minute would hold 80 intervals of 750 ms, so a poll that had not stopped would show in the
  // count.
  now = now.after(std::chrono::seconds(60));
  sync(*pane);
  sync(*pane);
  EXPECT_EQ(models->snapshots_taken(), 4) << "and no tool run";
}

// The failed refresh sits between two good snapshots. The old one is hidden from the page but
// still held, and that is what keeps the polling going until the service is back.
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

  // A failure does not change the pace: the next try is due 750 ms after the failed one, and its
  // success clears both the status line and the unavailable card.
  now = now.after(milliseconds(750));
  sync_answered(*pane);
  texts = page(*pane);
  EXPECT_FALSE(pane->shown_status());
  EXPECT_TRUE(kavo_test::shows(texts, "dl model"));
  EXPECT_EQ(status_of_model(*pane), "Downloading");
  EXPECT_FALSE(kavo_test::shows(texts, "Local model service unavailable"));
}

// Letters and digits stay as they are; each other byte in these ids becomes an underscore and two
// lowercase hex digits. The work is done by byte, not by character: "é" is the two UTF-8 bytes c3
// and a9 and so becomes _c3_a9.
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
