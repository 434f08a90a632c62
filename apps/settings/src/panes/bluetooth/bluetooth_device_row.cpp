// The device rows: how each row looks, what a press on one of its controls
// does, and the pairing worker with its result.

#include "panes/bluetooth/bluetooth_device_row.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "rows/text_roles.hpp"
#include "state/local_state.hpp"
#include "text/text_bounds.hpp"
#include "text/unicode_text.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <algorithm>
#include <array>
#include <span>

namespace settings::panes {
namespace {

namespace keys = bluetooth_keys;
using kavo_ui::boxed;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace bluetooth_operation;

constexpr std::string_view pairing_busy = "another Bluetooth pairing is in progress.";
constexpr std::string_view audio_caption =
    "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities.";
constexpr std::string_view trust_caption = "A trusted device may use previously authorised services without another "
                                           "confirmation. This does not force reconnection.";

struct PrimaryAction {
  std::string_view action;
  std::string_view label;
};

// Each button of a device stands in one place whatever it says.
constexpr std::array<std::string_view, 4> primary_labels = {"Cancel pairing", "Pair", "Connect", "Disconnect"};
// Closed, open.
constexpr std::array<std::string_view, 2> details_labels = {"Details", "Less"};
// Asked, confirming.
constexpr std::array<std::string_view, 2> forget_labels = {"Forget…", "Confirm forget"};

PrimaryAction primary_action(const BluetoothDevice& device, const std::optional<std::string>& pairing_path) {
  if (pairing_path == device.path) {
    return {keys::cancel, primary_labels[0]};
  }
  if (!device.paired) {
    return {keys::pair, primary_labels[1]};
  }
  if (!device.connected) {
    return {keys::connect, primary_labels[2]};
  }
  return {keys::disconnect, primary_labels[3]};
}

std::string state_caption(const BluetoothDevice& device) {
  std::string caption = device.connected ? "Connected" : device.paired ? "Paired" : "Nearby";
  if (device.battery) {
    caption += " · Battery " + std::to_string(*device.battery) + "%";
  }
  return caption;
}

std::string device_control_id(std::string_view action, const BluetoothDevice& device) {
  return "settings.bluetooth." + std::string(action) + "." + device_path_segment(device.path);
}

WidgetBox device_button(std::string_view action,
                        std::string_view label,
                        const BluetoothDevice& device,
                        std::span<const std::string_view> labels = {}) {
  return boxed(
      kavo_ui::Button(device_control_id(action, device), std::string(label), bluetooth_device_key(device.path, action))
          .with_labels(labels));
}

// The bond and keys go: it takes the place of "Forget…" and is read first.
WidgetBox forget_confirmation(const BluetoothDevice& device) {
  return confirm_button(device_control_id(keys::forget, device),
                        forget_labels[1],
                        forget_labels,
                        bluetooth_device_key(device.path, keys::forget));
}

std::string forget_question(const BluetoothDevice& device) {
  return "Forget " + device.name + "? This removes its bond and keys.";
}

WidgetBox with_spacer_row(std::vector<WidgetBox> items) {
  kavo_ui::Row row;
  for (auto& item : items) {
    row.push(std::move(item));
  }
  return boxed(std::move(row));
}

void push_paired_details(std::vector<WidgetBox>& children,
                         const BluetoothDevice& device,
                         const std::optional<std::string>& forget_confirm_path) {
  const std::string segment = device_path_segment(device.path);
  children.push_back(setting_row(
      "Trust this device",
      boxed(kavo_ui::Toggle("settings.bluetooth.trusted." + segment, bluetooth_device_key(device.path, keys::trusted))
                .with_id(bluetooth_device_key(device.path, keys::trusted)))));
  children.push_back(caption_text(trust_caption));
  kavo_ui::TextInput alias;
  alias.with_id("bluetooth.alias." + segment)
      .with_on_change_path(bluetooth_device_key(device.path, keys::alias))
      .with_placeholder(device.name)
      .with_max_characters(name_max_characters);
  children.push_back(boxed(std::move(alias)));
  const bool confirming = forget_confirm_path == device.path;
  kavo_ui::Row buttons;
  buttons.push(device_button(keys::rename, "Rename", device));
  // The question and its Cancel stand beside the confirmation, in the room
  // the row has after it: nothing before it moves.
  buttons.push(confirming ? forget_confirmation(device)
                          : device_button(keys::forget, forget_labels[0], device, forget_labels));
  if (confirming) {
    buttons.push(device_button(keys::cancel_forget, "Cancel", device));
  }
  children.push_back(
      buttons_with_line(boxed(std::move(buttons)), confirming ? std::optional(forget_question(device)) : std::nullopt));
}

void push_details(std::vector<WidgetBox>& children,
                  const BluetoothDevice& device,
                  const std::optional<std::string>& forget_confirm_path) {
  children.push_back(value_row("Address", device.address));
  if (device.rssi) {
    children.push_back(value_row("Signal", std::to_string(*device.rssi) + " dBm"));
  }
  if (device.paired) {
    push_paired_details(children, device, forget_confirm_path);
  }
  if (device.icon.starts_with("audio-")) {
    children.push_back(caption_text(audio_caption));
  }
}

// How a device's request or press ended: the status line and the outcome.
OperationResult outcome_of(const BluetoothBackend::Result& done, std::string success, std::string failure) {
  return done ? OperationResult(std::move(success)) : OperationResult(std::unexpected(std::move(failure)));
}

std::string shown(const OperationResult& outcome) {
  return outcome ? *outcome : outcome.error();
}

} // namespace

std::unique_ptr<kavo_ui::Widget> bluetooth_device_row(const BluetoothDevice& device, const BluetoothPane& pane) {
  const auto primary = primary_action(device, pane.pairing_path);
  std::vector<WidgetBox> top;
  top.push_back(boxed(role_text(device.name, TextRole::Value).with_ellipsis(true)));
  top.push_back(boxed(kavo_ui::Spacer()));
  top.push_back(device_button(primary.action, primary.label, device, primary_labels));
  top.push_back(device_button(keys::details, details_labels[pane.details_path == device.path], device, details_labels));

  std::vector<WidgetBox> children;
  children.push_back(with_spacer_row(std::move(top)));
  children.push_back(caption_text(state_caption(device)));
  if (pane.details_path == device.path) {
    push_details(children, device, pane.forget_confirm_path);
  }
  kavo_ui::Column column = kavo_ui::Column().with_fill_width(true).with_grow(true);
  column.push(section_box(std::move(children)));
  return boxed(std::move(column));
}

void BluetoothPane::device_action(StateDocument& document) {
  const auto listed = devices;
  for (const auto& device : listed) {
    pair_pressed(document, device);
    cancel_pressed(document, device);
    connection_pressed(document, device, true);
    connection_pressed(document, device, false);
    details_pressed(document, device);
    trust_changed(document, device);
    rename_pressed(document, device);
    forget_pressed(document, device);
    if (take_state_flag(document, bluetooth_device_key(device.path, keys::cancel_forget))) {
      close_confirmation();
    }
  }
}

std::vector<std::string> BluetoothPane::confirmation_choices() const {
  auto confirming = std::ranges::find(devices, forget_confirm_path, &BluetoothDevice::path);
  if (!forget_confirm_path || confirming == devices.end()) {
    return {};
  }
  return {device_control_id(keys::forget, *confirming), device_control_id(keys::cancel_forget, *confirming)};
}

void BluetoothPane::close_confirmation() {
  if (forget_confirm_path) {
    forget_confirm_path.reset();
    request_rebuild();
  }
}

void BluetoothPane::pair_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::pair))) {
    return;
  }
  if (pairing_path) {
    finish_if_taken(Pair{device.path},
                    std::unexpected("Could not pair " + device.name + ": " + std::string(pairing_busy)));
    return;
  }
  auto [sender, receiver] = channel::make_channel<PairResult>();
  pairing_path = device.path;
  pair_results = std::move(receiver);
  status_line = "Pairing " + device.name + "… Security prompts appear in system UI.";
  workers.start(
      "kavo-bt-pair",
      std::move(sender),
      [path = device.path, backend = backend] { return pair_device_job(path, backend); },
      [path = device.path](const WorkerFault& fault) {
        return PairResult{path, pair_outcome::Failed{fault.text}};
      });
  request_rebuild();
}

void BluetoothPane::cancel_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::cancel))) {
    return;
  }
  // Pairing ends only when the worker reports.
  auto done = backend->cancel_pairing(device.path);
  status_line = done ? "Cancelled pairing " + device.name + "." : "Could not cancel pairing: " + done.error();
  request_rebuild();
}

void BluetoothPane::connection_pressed(StateDocument& document, const BluetoothDevice& device, bool connect) {
  const std::string_view action = connect ? keys::connect : keys::disconnect;
  if (!take_state_flag(document, bluetooth_device_key(device.path, action))) {
    return;
  }
  auto done = connect ? backend->connect(device.path) : backend->disconnect(device.path);
  auto outcome =
      outcome_of(done,
                 (connect ? "Connected " : "Disconnected ") + device.name + ".",
                 "Could not " + std::string(action) + " " + device.name + ": " + (done ? std::string() : done.error()) +
                     " Check that it is awake and in range, then retry.");
  status_line = shown(outcome);
  finish_operation(connect ? BluetoothOperation{Connect{device.path}} : BluetoothOperation{Disconnect{device.path}},
                   std::move(outcome));
  reload_devices();
}

void BluetoothPane::details_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::details))) {
    return;
  }
  details_path = details_path == device.path ? std::nullopt : std::optional(device.path);
  request_rebuild();
}

void BluetoothPane::trust_changed(StateDocument& document, const BluetoothDevice& device) {
  const std::string key = bluetooth_device_key(device.path, keys::trusted);
  auto wanted = read_state_bool(document, ObjId::root(), key);
  if (!wanted) {
    return;
  }
  auto shown = trust_shown.find(device.path);
  if (shown != trust_shown.end() && shown->second == *wanted) {
    // Not moved by the person: trust changed elsewhere (by pairing, or by
    // another program) is shown, not undone.
    if (device.trusted != *wanted) {
      put_state(document, key, device.trusted);
      shown->second = device.trusted;
      request_rebuild();
    }
    return;
  }
  trust_shown[device.path] = device.trusted;
  if (*wanted == device.trusted) {
    return;
  }
  if (auto done = backend->set_trusted(device.path, *wanted)) {
    trust_shown[device.path] = *wanted;
    status_line = device.name + (*wanted ? " is now trusted." : " now requires service authorisation.");
  } else {
    status_line = "Could not change device trust: " + done.error();
    put_state(document, key, device.trusted);
  }
  reload_devices();
}

void BluetoothPane::rename_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::rename))) {
    return;
  }
  // Sent as entered; the message shows it without the spaces around it.
  const auto alias =
      read_state_text(document, ObjId::root(), bluetooth_device_key(device.path, keys::alias)).value_or(std::string());
  if (auto refused = longer_than(alias, "the name", name_max_characters)) {
    status_line = "Could not rename " + device.name + ": " + *refused + ".";
    request_rebuild();
    return;
  }
  auto done = backend->set_alias(device.path, alias);
  status_line = done ? "Renamed device to " + std::string(trim_white_space(alias)) + "."
                     : "Could not rename " + device.name + ": " + done.error();
  reload_devices();
}

void BluetoothPane::forget_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::forget))) {
    return;
  }
  const BluetoothOperation operation = Forget{device.path};
  const bool operation_match =
      status_attached && is_current_operation(encode_bluetooth_operation(bluetooth_operation::kind, operation));
  if (forget_confirm_path != device.path && !operation_match) {
    forget_confirm_path = device.path;
    request_rebuild();
    return;
  }
  if (auto done = backend->forget(device.path)) {
    status_line = "Forgot " + device.name + ". Pair it again to reconnect.";
    forget_confirm_path.reset();
    finish_operation(operation, "Forgot " + device.name + ".");
  } else {
    const std::string message = "Could not forget " + device.name + ": " + done.error();
    status_line = message;
    finish_operation(operation, std::unexpected(message));
  }
  reload_devices();
}

void BluetoothPane::handle_pair_result(const PairResult& result) {
  auto listed = std::ranges::find(devices, result.path, &BluetoothDevice::path);
  const std::string name = listed == devices.end() ? "Device" : listed->name;
  OperationResult outcome = std::visit(
      [&](const auto& variant) -> OperationResult {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, pair_outcome::Failed>) {
          return std::unexpected("Could not pair " + name + ": " + variant.error +
                                 " Check that it is awake and in pairing mode, then retry.");
        } else if (variant.connect_error) {
          return name + " paired, but did not connect: " + *variant.connect_error + " Use Connect to retry.";
        } else {
          return name + " is paired and connected.";
        }
      },
      result.outcome);
  status_line = shown(outcome);
  finish_operation(Pair{result.path}, std::move(outcome));
  pairing_path.reset();
  pair_results.reset();
  reload_devices();
}

PairResult pair_device_job(const std::string& path, const std::shared_ptr<const BluetoothBackend>& backend) {
  auto outcome = backend->pair(path);
  if (!outcome) {
    return PairResult{path, pair_outcome::Failed{outcome.error()}};
  }
  return PairResult{path, std::move(*outcome)};
}

} // namespace settings::panes
