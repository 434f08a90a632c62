#pragma once
// The Agent Models pane over a fake local model service: snapshots answered
// in turn, calls that count, and the pane synced on a clock the test moves,
// waiting for its worker's wake between syncs. The provider card reads a
// simulated device in a temporary state folder.

#include "operations/operation_text.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

namespace settings::panes::agent_models_test {

using Snapshot = std::expected<LocalModelSnapshot, std::string>;

// What the fake service answers and how often it was asked; workers reach it
// from their own thread.
struct FakeModels {
  std::mutex lock;
  // Answered in turn; the last one again once the others are used.
  std::deque<Snapshot> snapshots;
  ServiceOutcome staged;
  // The refusal of a verb ("install", "start", "stop", "remove").
  std::map<std::string, std::string> refusals;
  int snapshot_calls = 0;
  int stage_calls = 0;
  // Every other call: "start m1", "install m1@r1".
  std::vector<std::string> calls;

  int snapshots_taken() {
    std::lock_guard guard(lock);
    return snapshot_calls;
  }
  std::vector<std::string> calls_made() {
    std::lock_guard guard(lock);
    return calls;
  }
};

class FakeService final : public LocalModelService {
public:
  explicit FakeService(std::shared_ptr<FakeModels> models) : models(std::move(models)) {}

  Snapshot snapshot() const override {
    std::lock_guard guard(models->lock);
    ++models->snapshot_calls;
    Snapshot answer = models->snapshots.front();
    if (models->snapshots.size() > 1) {
      models->snapshots.pop_front();
    }
    return answer;
  }
  ServiceOutcome install(const LocalModelPackage& package) const override {
    return other("install", package.id + "@" + package.revision);
  }
  ServiceOutcome start(std::string_view id) const override { return other("start", id); }
  ServiceOutcome stop(std::string_view id) const override { return other("stop", id); }
  ServiceOutcome remove(std::string_view id) const override { return other("remove", id); }
  ServiceOutcome stage_accelerator() const override {
    std::lock_guard guard(models->lock);
    ++models->stage_calls;
    return models->staged;
  }

private:
  ServiceOutcome other(const std::string& verb, std::string_view what) const {
    std::lock_guard guard(models->lock);
    models->calls.push_back(verb + " " + std::string(what));
    if (auto refused = models->refusals.find(verb); refused != models->refusals.end()) {
      return std::unexpected(refused->second);
    }
    return {};
  }

  std::shared_ptr<FakeModels> models;
};

// Stands for the frame loop: a worker wakes it once it has sent its answer.
class SignalWaker final : public kavo_ui::Waker {
public:
  void wake() override { woken.release(); }
  void wait() { woken.acquire(); }

private:
  std::binary_semaphore woken{0};
};

inline LocalModelPackage test_package(const std::string& id, std::uint64_t size = 1U << 30) {
  return {id,
          id + " model",
          "A model for tests",
          "https://models.example/" + id,
          "r1",
          "MIT",
          "https://mit.example",
          size,
          size + (size / 10),
          false,
          false};
}

inline LocalModelSnapshot snapshot_of(std::vector<InstalledLocalModel> models,
                                      std::optional<AcceleratorSetupState> setup = std::nullopt) {
  LocalModelSnapshot taken;
  taken.hardware = {HardwareFit::good, 16, "Test GPU", std::nullopt, std::nullopt, "Fine for tests."};
  taken.models = std::move(models);
  if (setup) {
    taken.accelerator_setup = AcceleratorSetup{"test-pack", *setup};
  }
  return taken;
}

class AgentModelsPaneTest : public ::testing::Test {
protected:
  AgentModelsPaneTest() : models(std::make_shared<FakeModels>()), requests(DeviceLocalRequest::none()) {
    kavo_test::write_file(meminfo, "MemTotal:       16777216 kB\nMemFree:         1234 kB\n");
  }

  // The pane as the factory makes it, on the fake service; its workers wake
  // this test.
  std::unique_ptr<AgentModelsPane> open(std::deque<Snapshot> answers) {
    models->snapshots = std::move(answers);
    auto pane = std::make_unique<AgentModelsPane>(AgentModelsPane(std::make_shared<const FakeService>(models), meminfo)
                                                      .with_requests(requests)
                                                      .with_status(status.records));
    pane->use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
    return pane;
  }

  void sync(AgentModelsPane& pane) {
    kavo_ui::StateDocument passed;
    kavo_ui::SyncContext context(now);
    pane.sync(passed, context);
  }
  // A sync that starts a worker, the wait for its answer, and the sync that
  // takes it.
  void sync_answered(AgentModelsPane& pane) {
    sync(pane);
    waker->wait();
    sync(pane);
  }
  // The pane opened and its first snapshot taken.
  std::unique_ptr<AgentModelsPane> opened(std::deque<Snapshot> answers) {
    auto pane = open(std::move(answers));
    sync_answered(*pane);
    return pane;
  }

  // The page the pane built at its last sync.
  kavo_ui::Widget& shown(AgentModelsPane& pane) {
    auto children = pane.children_mut();
    EXPECT_EQ(children.size(), 1U);
    return *children.front();
  }
  std::vector<std::string> page(AgentModelsPane& pane) { return kavo_test::page_texts(shown(pane)); }
  // The value of the first model card's "Status" row; empty without one.
  std::string status_of_model(AgentModelsPane& pane) {
    auto texts = page(pane);
    auto found = std::find(texts.begin(), texts.end(), "Status");
    return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
  }
  void request(const AgentModelOperation& operation) {
    status.publish(OperationStatus::running(encode_agent_model_operation(agent_model_operation::kind, operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
  }

  // The page reads the provider configuration of this simulated device.
  kavo_test::XdgSandbox sandbox;
  kavo_test::TempDir dir;
  std::filesystem::path meminfo = dir / "meminfo";
  std::shared_ptr<FakeModels> models;
  std::shared_ptr<SignalWaker> waker = std::make_shared<SignalWaker>();
  DeviceLocalRequestCell requests;
  kavo_test::RecordedStatus status;
  kavo_ui::Instant now = kavo_ui::Instant{1000, 0};
};

} // namespace settings::panes::agent_models_test
