#pragma once
// The Bluetooth pane: the adapter's power switch, discovery and refresh, a
// status line, and one row per known device with its primary action,
// details, trust, alias and a two-step forget. Requests of the runner arrive
// as the edits the pane's own controls make. Every call to the Bluetooth
// service runs on a worker, handed to the program's records as it starts:
// they answer the request whatever becomes of the page, and a new page
// shows the change to its end. A pairing runs beside the other changes,
// which run one at a time.

#include "operations/bluetooth_operation.hpp"
#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/frame/pane_frame.hpp"

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// A change of the adapter or of a device, as it is handed over: what is
// asked of the service, and the device's path and name as it started.
struct BluetoothChange {
  enum class Kind { power, discovery, refresh, pair, cancel_pairing, connect, disconnect, trust, rename, forget };
  Kind kind = Kind::refresh;
  std::string path = {};
  std::string name = {};
  // The power or trust asked for; for discovery, whether it ran before.
  bool value = false;
  // The name a rename gives, as entered.
  std::string alias = {};
};

// The adapter and its devices as read after a change; a read that failed
// keeps what the page shows.
struct BluetoothRead {
  std::expected<std::vector<BluetoothDevice>, std::string> devices;
  std::expected<bool, std::string> powered;
  std::expected<bool, std::string> scanning;
};

// How a change ended: the service's answer (for a pairing, how it went),
// then the state read again; no read when the call could not be made.
struct BluetoothChangeEnd {
  std::expected<void, std::string> done;
  std::optional<PairOutcome> pairing;
  std::optional<BluetoothRead> read;
};

// The body of a change's worker: the call, then the state read again.
BluetoothChangeEnd run_bluetooth_change(const BluetoothChange& change, const BluetoothBackend& backend);
// The answer of a request carried by the change, and the line the page
// shows for it.
OperationResult bluetooth_change_answer(const BluetoothChange& change, const StepEnd<BluetoothChangeEnd>& end);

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
  bool awaits_pairing() const { return pairing.has_value(); }
  // A change other than a pairing runs.
  bool is_changing() const { return change.has_value(); }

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

  // Hands the change over, for the request of `operation` when that is the
  // one the pane carries out, and keeps it to show.
  void start_change(BluetoothChange asked, std::optional<BluetoothOperation> operation);
  // Once a change or the pairing ended: what the page shows of it.
  void show_ended_changes(kavo_ui::StateDocument& document);
  void show_change_end(kavo_ui::StateDocument& document,
                       const BluetoothChange& ended,
                       const StepEnd<BluetoothChangeEnd>& end);
  void take_read(const BluetoothRead& read);

  using HeldChange = HeldHandle<BluetoothChange, BluetoothChangeEnd>;
  // The running change and pairing, this page's or the page's before it.
  std::optional<HeldChange> change;
  std::optional<HeldChange> pairing;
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
  void seed(kavo_ui::StateDocument& document);
  void seed_device(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  // Writes the request's edit; a request for a device that is not listed,
  // even after reading the list again, ends failed instead.
  void take_request(kavo_ui::StateDocument& document, const BluetoothOperation& operation);
  // The user's presses act unless another kind's operation runs.
  bool handlers_may_run() const;
  void run_handlers(kavo_ui::StateDocument& document);

  // The per-device handlers, in their order.
  void pair_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void cancel_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void connection_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device, bool connect);
  void details_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void trust_changed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void rename_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
  void forget_pressed(kavo_ui::StateDocument& document, const BluetoothDevice& device);
};

} // namespace settings::panes
