#pragma once
// A Bluetooth pane's world for tests: the built-in simulated device in a
// temporary state folder (edited as JSON), a pane attached to cells of its
// own as the factory attaches it, and a backend whose pairing waits until the
// test lets it end.

#include "operations/operation_text.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <semaphore>
#include <string>

namespace settings::panes::testing {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view headphones = "/org/bluez/hci0/dev_38_18_4C_1A_2B_3C";
inline constexpr std::string_view mouse = "/org/bluez/hci0/dev_F4_73_35_8D_11_02";
inline constexpr std::string_view phone = "/org/bluez/hci0/dev_5C_F9_38_A4_07_E1";

class BluetoothDeviceFixture {
public:
  BluetoothDeviceFixture() { kavo_test::write_device(sandbox, sim::default_document().dump(2)); }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  Json bluetooth() const { return document()["bluetooth"]; }
  Json device(std::string_view path) const {
    const Json section = bluetooth();
    for (const auto& entry : section["devices"]) {
      if (entry["path"] == path) {
        return entry;
      }
    }
    return nullptr;
  }
  void edit_bluetooth(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed["bluetooth"]);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void edit_device(std::string_view path, const std::function<void(Json&)>& change) {
    edit_bluetooth([&](Json& section) {
      for (auto& entry : section["devices"]) {
        if (entry["path"] == path) {
          change(entry);
        }
      }
    });
  }
  void fault(const std::string& call, const std::string& text) {
    auto changed = document();
    changed["faults"]["bluetooth." + call] = text;
    kavo_test::write_device(sandbox, changed.dump(2));
  }

  kavo_test::XdgSandbox sandbox;
};

// The device's BlueZ service, but `pair` waits until the test releases it.
class LatchedBackend final : public BluetoothBackend {
public:
  void release() const { gate->release(); }

  std::expected<std::vector<BluetoothDevice>, std::string> devices() const override { return bluez.devices(); }
  std::expected<bool, std::string> is_powered() const override { return bluez.is_powered(); }
  std::expected<bool, std::string> is_scanning() const override { return bluez.is_scanning(); }
  Result set_powered(bool enabled) const override { return bluez.set_powered(enabled); }
  Result start_scan() const override { return bluez.start_scan(); }
  Result stop_scan() const override { return bluez.stop_scan(); }
  std::expected<PairOutcome, std::string> pair(std::string_view path) const override {
    gate->acquire();
    return bluez.pair(path);
  }
  Result cancel_pairing(std::string_view path) const override { return bluez.cancel_pairing(path); }
  Result connect(std::string_view path) const override { return bluez.connect(path); }
  Result disconnect(std::string_view path) const override { return bluez.disconnect(path); }
  Result set_trusted(std::string_view path, bool trusted) const override { return bluez.set_trusted(path, trusted); }
  Result set_alias(std::string_view path, std::string_view alias) const override {
    return bluez.set_alias(path, alias);
  }
  Result forget(std::string_view path) const override { return bluez.forget(path); }

private:
  BluezBackend bluez;
  std::shared_ptr<std::binary_semaphore> gate = std::make_shared<std::binary_semaphore>(0);
};

inline std::string text_of(const BluetoothOperation& operation) {
  return encode_bluetooth_operation(bluetooth_operation::kind, operation);
}

// A pane attached to cells of its own, its workers waking the test.
struct AttachedPane {
  explicit AttachedPane(std::shared_ptr<const BluetoothBackend> backend = std::make_shared<const BluezBackend>())
      : pane(BluetoothPane(std::move(backend)).with_requests(requests).with_status(status.records)) {
    pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(wake)));
  }

  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context;
    pane.sync(frame_document, context);
  }
  // The request as the runner hands it over: running, then in the cell.
  void request(const BluetoothOperation& operation) {
    status.publish(OperationStatus::running(text_of(operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
  }
  void press(std::string_view key) { ASSERT_TRUE(pane.own_document().put(kavo_ui::ObjId::root(), key, true)); }
  std::optional<bool> key(std::string_view name) const {
    auto value = pane.own_document().get(kavo_ui::ObjId::root(), name);
    return value && *value && (*value)->scalar() ? (*value)->scalar()->as_bool() : std::nullopt;
  }
  // Waits for the pairing worker's wake, then syncs the result in.
  void sync_after_pairing() {
    wake->wait();
    sync();
  }
  // Waits for the running change's worker, then syncs its end in.
  void finish_change() {
    while (pane.is_changing()) {
      wake->wait();
      sync();
    }
  }
  std::vector<std::string> page() const { return kavo_test::page_texts(*pane.fresh_page()); }
  std::string status_line() const { return pane.shown_status().value_or("<none>"); }

  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  std::shared_ptr<kavo_test::WorkerWake> wake = std::make_shared<kavo_test::WorkerWake>();
  BluetoothPane pane;
  kavo_ui::StateDocument frame_document;
};

} // namespace settings::panes::testing
