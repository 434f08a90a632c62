#pragma once
// The Bluetooth pane: the adapter's power switch, discovery and refresh, a
// status line, and one row per known device with its primary action,
// details, trust, alias and a two-step forget. Everything but pairing runs
// on the window's thread; pairing runs on one worker at a time and reports
// through a channel that `sync` drains. Requests of the runner arrive as the
// edits the pane's own controls make.

#include "operations/bluetooth_operation.hpp"
#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/frame/pane_frame.hpp"

#include <channel/channel.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// What the pairing worker sends: the device and how pairing went.
struct PairResult {
  std::string path;
  PairOutcome outcome;
};

class BluetoothPane final : public PaneFrame {
public:
  // Reads the devices and the adapter through the device's BlueZ service.
  BluetoothPane();
  // The same through the backend given.
  explicit BluetoothPane(std::shared_ptr<const BluetoothBackend> backend);

  BluetoothPane&& with_requests(DeviceLocalRequestCell cell) &&;
  BluetoothPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "BluetoothPane"; }
  // The test seam: what the pane last read of the adapter and its devices
  // (a test changes it as the device would between two reads), the device
  // being paired, and whether the pairing worker's answer is awaited.
  std::vector<BluetoothDevice>& listed_devices() { return devices; }
  bool& adapter_powered() { return powered; }
  const std::optional<std::string>& device_being_paired() const { return pairing_path; }
  bool awaits_pairing() const { return pair_results.has_value(); }

private:
  friend std::unique_ptr<kavo_ui::Widget> bluetooth_device_row(const BluetoothDevice& device,
                                                               const BluetoothPane& pane);

  std::unique_ptr<kavo_ui::Widget> view() const override;
  // The forget confirmation's buttons; Escape or a click elsewhere closes it.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;

  // Handlers, each on the document's root map.
  void set_power(kavo_ui::StateDocument& document);
  void set_discovery(kavo_ui::StateDocument& document);
  void refresh(kavo_ui::StateDocument& document);
  void device_action(kavo_ui::StateDocument& document);

  void finish_operation(const BluetoothOperation& operation, OperationResult outcome) const;
  // Reads the device list and both adapter states again.
  void reload_devices();

  std::optional<channel::Receiver<PairResult>> pair_results;
  std::vector<BluetoothDevice> devices;
  std::optional<std::string> details_path;
  std::optional<std::string> forget_confirm_path;
  std::optional<std::string> pairing_path;
  std::shared_ptr<const BluetoothBackend> backend;
  bool powered = false;
  bool scanning = false;

  // The trust value each device's switch was last given by the pane (seeded,
  // put back, or carried out): a switch that still holds it was not moved by
  // the person and follows the device instead.
  std::map<std::string, bool> trust_shown;
  // The request taken in this sync: one whose change already holds, or that
  // cannot be carried out, still gets its outcome.
  std::optional<BluetoothOperation> taken_request;
  void finish_if_taken(const BluetoothOperation& operation, OperationResult outcome) const;

  void read_adapter();
  void seed(kavo_ui::StateDocument& document);
  void seed_device(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  // Writes the request's edit; false for a device that is not listed, even
  // after reading the list again, whose request then ends failed.
  bool take_request(kavo_ui::StateDocument& document, const BluetoothOperation& operation);
  // The user's presses act unless another kind's operation runs.
  bool handlers_may_run() const;
  void run_handlers(kavo_ui::StateDocument& document);
  void receive_pair_result();
  void handle_pair_result(const PairResult& result);

  // The per-device handlers, in their order.
  void pair_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void cancel_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void connection_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device, bool connect);
  void details_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void trust_changed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void rename_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void forget_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
};

// The body of the pairing worker: pairs through its own backend handle; an
// error of the call counts as a failed pairing with its text.
PairResult pair_device_job(const std::string& path, const std::shared_ptr<const BluetoothBackend>& backend);

} // namespace settings::panes
