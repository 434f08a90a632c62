#pragma once
// A Displays pane's world for tests: a simulated device in a temporary state
// folder (the built-in one, edited as JSON), settings.json beside it, and the
// pane attached to cells of its own as the pane factory attaches it.

#include "operations/operation_text.hpp"
#include "panes/display/display_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace settings::panes::testing {

using Json = nlohmann::ordered_json;

class DisplayDevice {
public:
  DisplayDevice() { kavo_test::write_device(sandbox, sim::default_document().dump(2)); }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  Json displays() const { return document()["displays"]; }
  void edit_displays(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed["displays"]);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void fault(const std::string& operation, const std::string& text) {
    auto changed = document();
    changed["faults"]["displays." + operation] = text;
    kavo_test::write_device(sandbox, changed.dump(2));
  }

  std::filesystem::path settings_file() const { return sandbox.config / "kavo" / "settings.json"; }
  // The stored "display" section; null when settings.json does not exist.
  Json display_prefs() const {
    if (!std::filesystem::exists(settings_file())) {
      return nullptr;
    }
    return Json::parse(kavo_test::read_file(settings_file()))["display"];
  }

  kavo_test::XdgSandbox sandbox;
};

// Its workers wait until `settle` runs them on the test's thread.
struct AttachedPane {
  AttachedPane() { pane.use_workers(WorkerStarter::holding(workers)); }
  // A new page of the section on the program's records and staging of an
  // earlier one, as the window builds it while that page's changes run.
  explicit AttachedPane(const AttachedPane& earlier) : status(earlier.status), staging(earlier.staging) {
    pane.use_workers(WorkerStarter::holding(workers));
  }

  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  std::shared_ptr<StagedDisplay> staging = std::make_shared<StagedDisplay>();
  DisplayPane pane = DisplayPane().with_requests(requests).with_status(status.records).with_staging(staging);
  std::shared_ptr<HeldWorkers> workers = std::make_shared<HeldWorkers>();
  kavo_ui::StateDocument frame_document;

  // The frame clock the syncs see.
  kavo_ui::Instant now;

  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context(now);
    pane.sync(frame_document, context);
  }
  // Syncs, then runs the workers started and takes their answers until
  // none is left.
  void settle() {
    do {
      sync();
    } while (workers->run_all() > 0);
  }
  // The first sync after the probe has reported.
  void settle_probe() { settle(); }
  // Publishes the request with its running status, as the runner does.
  void request(const DisplayOperation& operation) {
    status.publish(OperationStatus::running(text_of(operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
  }
  static std::string text_of(const DisplayOperation& operation) {
    return encode_display_operation(display_operation::kind, operation);
  }
  bool running() const { return status.snapshot().tag() == OperationStatus::Tag::running; }

  std::optional<bool> flag(std::string_view key) const {
    auto value = pane.own_document().get(kavo_ui::ObjId::root(), key);
    return value && *value && (*value)->scalar() ? (*value)->scalar()->as_bool() : std::nullopt;
  }
  std::optional<double> number(std::string_view key) const {
    auto value = pane.own_document().get(kavo_ui::ObjId::root(), key);
    return value && *value && (*value)->scalar() ? (*value)->scalar()->as_f64() : std::nullopt;
  }
  std::string text(std::string_view key) const {
    auto value = pane.own_document().get(kavo_ui::ObjId::root(), key);
    if (!value || !*value || (*value)->scalar() == nullptr || (*value)->scalar()->as_str() == nullptr) {
      return "<none>";
    }
    return *(*value)->scalar()->as_str();
  }
  void put(std::string_view key, kavo_ui::ScalarValue value) {
    (void)pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value));
  }
};

} // namespace settings::panes::testing
