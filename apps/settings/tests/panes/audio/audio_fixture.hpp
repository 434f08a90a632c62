#pragma once
// A Sound pane's world for tests: the built-in simulated device in a
// temporary state folder, edited as JSON, and a pane attached to cells of its
// own as the pane factory attaches it, synced on a clock the test moves.

#include "panes/audio/audio_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"

#include <kavo_ui/wake.hpp>
#include <sim/device_store.hpp>

#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/workers.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::testing {

using Json = nlohmann::ordered_json;

class AudioDevice {
public:
  AudioDevice() { kavo_test::write_device(sandbox, sim::default_document().dump(2)); }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  Json audio() const { return document()["audio"]; }
  void edit(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void edit_audio(const std::function<void(Json&)>& change) {
    edit([&](Json& d) { change(d["audio"]); });
  }
  void fault(const std::string& name, const std::string& text) {
    edit([&](Json& d) { d["faults"][name] = text; });
  }
  // The arguments of the last wpctl run whose first argument is `verb`;
  // the pane's own reads may run before or after it.
  Json last_wpctl_args(std::string_view verb) const {
    std::error_code ec;
    const auto file = kavo_test::command_log_file(sandbox);
    const Json log = std::filesystem::exists(file, ec) ? Json::parse(kavo_test::read_file(file)) : Json::array();
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
      const Json args = entry->value("args", Json::array());
      if ((*entry)["program"] == "wpctl" && !args.empty() && args[0].is_string() &&
          args[0].get<std::string>() == verb) {
        return args;
      }
    }
    return nullptr;
  }
  std::filesystem::path settings_json() const { return sandbox.config / "kavo" / "settings.json"; }
  Json settings() const { return Json::parse(kavo_test::read_file(settings_json())); }

  kavo_test::XdgSandbox sandbox;
};

// The pane's first sync starts its wpctl read; a second one, after the read
// answered, takes it.
inline void sync_after_read(AudioPane& pane, kavo_ui::StateDocument& document, kavo_ui::Instant now) {
  auto wake = std::make_shared<kavo_test::WorkerWake>();
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(wake)));
  kavo_ui::SyncContext context(now);
  pane.sync(document, context);
  wake->wait();
  pane.sync(document, context);
}

struct AttachedPane {
  AttachedPane() = default;
  // A new page of the section on the program's records of an earlier one,
  // as the window builds it while that page's changes run.
  explicit AttachedPane(const kavo_test::RecordedStatus& earlier) : status(earlier) {}

  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  AudioPane pane = AudioPane().with_requests(requests).with_status(status.records);
  kavo_ui::StateDocument frame_document;
  kavo_ui::Instant now{1000, 0};
  // The pane's workers wait here until the test runs them.
  std::shared_ptr<HeldWorkers> held = std::make_shared<HeldWorkers>();

  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context(now);
    pane.sync(frame_document, context);
  }
  // The first sync, and the one that takes the wpctl read.
  void open() {
    pane.use_workers(WorkerStarter::holding(held));
    settle();
  }
  // A sync, the workers it started, and the sync that takes their answers.
  void settle() {
    sync();
    held->run_all();
    sync();
  }
  // Syncs, runs the workers started and lets the writes queued land, round
  // after round, until a round starts nothing: a failed switch's stored
  // preference is put back before it is answered.
  void settle_fully() {
    sync();
    for (int round = 0; round < 8; ++round) {
      const auto ran = held->run_all();
      (void)file_writer::wait_idle(kavo_test::SlowDisk::patience);
      sync();
      if (ran == 0) {
        break;
      }
    }
  }
  void record(std::string_view key, kavo_ui::ScalarValue value) {
    (void)pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value));
  }
  void advance(std::chrono::milliseconds by) {
    auto nanos = static_cast<std::int64_t>(now.nanos) + std::chrono::nanoseconds(by).count();
    now.secs += nanos / 1'000'000'000;
    now.nanos = static_cast<std::uint32_t>(nanos % 1'000'000'000);
  }
  // The request as the runner hands it over: running, then in the cell.
  void request(const AudioOperation& operation) {
    status.publish(OperationStatus::running(encode_audio_operation(audio_operation::kind, operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
  }
  std::optional<double> number(std::string_view key) const {
    return read_state_number(pane.own_document(), kavo_ui::ObjId::root(), key);
  }
  std::optional<bool> flag(std::string_view key) const { return state_bool_at(pane.own_document(), key); }
  std::optional<std::string> text(std::string_view key) const { return state_text_at(pane.own_document(), key); }
};

inline std::string text_of(const AudioOperation& operation) {
  return encode_audio_operation(audio_operation::kind, operation);
}

} // namespace settings::panes::testing
