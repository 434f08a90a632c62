#pragma once
// A Power pane's world for tests: the simulated device in a temporary state
// folder (the built-in one, its power section edited as JSON), settings.json
// beside it, and the pane attached to cells of its own as the pane factory
// attaches it.

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/power/power_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace settings::panes::testing {

using Json = nlohmann::ordered_json;

class PowerDevice {
public:
  PowerDevice() { kavo_test::write_device(sandbox, sim::default_document().dump(2)); }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  Json profiles() const { return document()["power"]["profiles"]; }
  void edit_power(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed["power"]);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void offer(const Json& available, std::string active = "balanced") {
    edit_power([&](Json& power) { power["profiles"] = {{"active", active}, {"available", available}}; });
  }
  void fault(const std::string& operation, const std::string& text) {
    auto changed = document();
    changed["faults"]["power." + operation] = text;
    kavo_test::write_device(sandbox, changed.dump(2));
  }

  std::filesystem::path settings_file() const { return sandbox.config / "kavo" / "settings.json"; }
  void store_power(const Json& power) {
    kavo_test::write_file(settings_file(), Json{{"version", 1}, {"power", power}}.dump(2));
  }
  // The stored "power" section; null when settings.json does not exist.
  Json power_prefs() const {
    if (!std::filesystem::is_regular_file(settings_file())) {
      return nullptr;
    }
    return Json::parse(kavo_test::read_file(settings_file()))["power"];
  }
  // settings.json cannot be written: a folder stands in its place.
  void block_settings() { std::filesystem::create_directories(settings_file()); }

  kavo_test::XdgSandbox sandbox;
};

// The texts of the page the pane would build now.
inline std::vector<std::string> page(const PowerPane& pane) {
  return kavo_test::page_texts(*pane.fresh_page(), kavo_test::without_buttons);
}

struct AttachedPane {
  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  PowerPane pane = PowerPane().with_requests(requests).with_status(status.records);
  kavo_ui::StateDocument frame_document;

  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context;
    pane.sync(frame_document, context);
  }
  // Publishes the request with its running status, as the runner does, and
  // lets the pane take it.
  void request(const PowerOperation& operation) {
    status.publish(OperationStatus::running(power_operation_text(operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
    sync();
  }
  // "succeeded: …", "failed: …", "running" or "idle".
  std::string outcome() const {
    const auto snapshot = status.snapshot();
    switch (snapshot.tag()) {
    case OperationStatus::Tag::succeeded:
      return "succeeded: " + *snapshot.message();
    case OperationStatus::Tag::failed:
      return "failed: " + *snapshot.message();
    case OperationStatus::Tag::running:
      return "running";
    case OperationStatus::Tag::saving:
      return "saving";
    case OperationStatus::Tag::idle:
      break;
    }
    return "idle";
  }

  std::optional<bool> flag(std::string_view key) const { return state_bool_at(pane.own_document(), key); }
  std::string text(std::string_view key) const { return state_text_at(pane.own_document(), key).value_or("<none>"); }
  void put(std::string_view key, kavo_ui::ScalarValue value) { put_state(pane.own_document(), key, std::move(value)); }
};

} // namespace settings::panes::testing
