#pragma once
// A Devices & Sync pane on its own device: a sandbox with the device
// document, the identity root and the desktop's workspace state, the
// application core's two cells, and a manual clock that each sync moves on.

#include "operations/operation_text.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/workers.hpp>
#include <os_actions/system_path.hpp>
#include <settings_store/config_root.hpp>
#include <sim/device_store.hpp>
#include <sim_tools/tools.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace settings::panes {

inline std::filesystem::path relay_file_of_device() {
  return os_actions::system_path(std::string(relay_config_file));
}

// Holds every apply in the simulated tool until released, so a test decides
// when a running apply ends.
inline void hold_applies(bool held) {
  auto changed = sim::device().update("home_peer_control", "test_hold", [&](sim::Json& section) -> sim::Result {
    section["hold"] = held;
    return {};
  });
  ASSERT_TRUE(changed) << changed.error();
}

// The requests the simulated tool read, in order.
inline std::vector<std::string> kept_apply_requests() {
  auto section = sim::device().read("home_peer_control", "test_read");
  if (!section || !section->contains("requests")) {
    return {};
  }
  return section->at("requests").get<std::vector<std::string>>();
}

// How often the device ran the home-peer tool.
inline int home_peer_tool_runs() {
  int runs = 0;
  for (const auto& run : sim::tools::command_log(sim::device())) {
    const auto& args = run.at("args");
    runs += !args.empty() && args.at(0) == "/usr/libexec/kavo-home-peer-control" ? 1 : 0;
  }
  return runs;
}

class DeviceMeshFixture : public kavo_test::SectionWindow {
protected:
  void write_device(const std::string& document) const { kavo_test::write_device(sandbox, document); }

  void write_workspaces(const std::string& document) const {
    kavo_test::write_file(*settings_store::config_root() / "state.json", document);
  }

  std::filesystem::path settings_store_file() const { return sandbox.config / "kavo" / "settings-store.json"; }

  // The store's "continuity" section as written.
  nlohmann::json stored_continuity() const {
    auto stored = nlohmann::json::parse(kavo_test::read_file(settings_store_file()), nullptr, false);
    return stored.is_object() && stored.contains("continuity") ? stored.at("continuity") : nlohmann::json();
  }

  // A file where the configuration folder would be: every save fails.
  void break_settings_store() const { kavo_test::write_file(sandbox.config / "kavo", "not a folder"); }

  void write_relay_role(kavo_relay::DeviceRole role) const {
    auto config = kavo_relay::RelayConfig::default_config();
    config.role = role;
    auto text = kavo_relay::relay_toml(config);
    ASSERT_TRUE(text) << text.error();
    kavo_test::write_file(relay_file_of_device(), *text);
  }

  // The pane with its first sync made and the trusted devices it started
  // reading there read: the next sync takes them.
  DeviceMeshPane open(bool attach_status = true) {
    auto pane = DeviceMeshPane().with_requests(requests);
    pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(wake)));
    // As in the window, a pane that goes leaves its workers running.
    pane.keep_workers_in(workers_group);
    if (attach_status) {
      // Attaches in place.
      (void)std::move(pane).with_status(status.records);
    }
    sync(pane);
    wake->wait();
    return pane;
  }

  void sync(DeviceMeshPane& pane) {
    now = now.after(std::chrono::milliseconds(100));
    kavo_ui::SyncContext context(now);
    // The window moves the records on before its pages sync.
    status.records->advance();
    pane.sync(document, context);
  }

  // Moves the records on after each wake until `done` holds, with no page
  // of the section to take them: as the window does while another section
  // shows.
  void advance_records_until(const std::function<bool()>& done) {
    for (int round = 0; round < 64; ++round) {
      status.records->advance();
      if (done()) {
        return;
      }
      wake->wait();
    }
    FAIL() << "the held work did not end";
  }

  // Publishes the request as the runner does, and lets the pane take it.
  void request(DeviceMeshPane& pane, DeviceMeshOperation operation) {
    const auto text = encode_device_mesh_operation(device_mesh_operation::kind, operation);
    status.hand_over(requests, text, std::move(operation));
    sync(pane);
  }

  // Syncs until the running applies have ended, each sync after the wake
  // that the end of an apply sends, and once more for the page to show how.
  void settle(DeviceMeshPane& pane) {
    for (int round = 0; round < 64 && pane.applying(); ++round) {
      wake->wait();
      sync(pane);
    }
    ASSERT_FALSE(pane.applying()) << "the apply did not end";
    sync(pane);
  }

  kavo_test::XdgSandbox sandbox;
  kavo_test::TempDir identity;
  kavo_test::ScopedEnv identity_env{"KAVO_IDENTITY_ROOT", identity.path().string()};
  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  kavo_ui::StateDocument document;
  kavo_ui::Instant now{100, 0};
  std::shared_ptr<kavo_test::WorkerWake> wake = std::make_shared<kavo_test::WorkerWake>();
  // Last, so that it waits for the workers first.
  std::shared_ptr<WorkerGroup> workers_group = std::make_shared<WorkerGroup>();
};

} // namespace settings::panes
