// The device rows: how each row looks, and what a press on one of its
// controls starts. While a change runs, the presses of another wait for its
// end; a pairing runs beside them.

#include "panes/bluetooth/bluetooth_device_row.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "rows/text_roles.hpp"
#include "state/local_state.hpp"
#include "text/text_bounds.hpp"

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

// Starts in lower case because pair_pressed puts it after "Could not pair" and the device's name.
constexpr std::string_view pairing_busy = "another Bluetooth pairing is in progress.";
constexpr std::string_view audio_caption =
    "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities.";
constexpr std::string_view trust_caption = "A trusted device may use previously authorised services without another "
                                           "confirmation. This does not force reconnection.";

// The action is both the last part of the button's state key and a part of its control id. Both
// members are views, so they must point at constants that outlive the row.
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

// The pairing check comes first: a device being paired is not yet paired, and would otherwise
// offer "Pair" again. With no pairing running, the empty optional equals no path.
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

// Connected outranks paired, and the battery is added only when reported: a connected device at 80
// reads "Connected · Battery 80%".
std::string state_caption(const BluetoothDevice& device) {
  std::string caption = device.connected ? "Connected" : device.paired ? "Paired" : "Nearby";
  if (device.battery) {
    caption += " · Battery " + std::to_string(*device.battery) + "%";
  }
  return caption;
}

// Also used by confirmation_choices, whose ids have to match those of the buttons drawn.
std::string device_control_id(std::string_view action, const BluetoothDevice& device) {
  return "settings.bluetooth." + std::string(action) + "." + device_path_segment(device.path);
}

// A press is left in the state under the device's key for the action, where device_action's
// handlers take it. The labels are all the texts the button can switch between.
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

// The controls that need a bond: trust, rename and forget. The switch and the name field write to
// the state, where trust_changed and rename_pressed read them; the field's placeholder is the
// current name.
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
  // At most one device is confirming, since the pane holds a single path.
  const bool confirming = forget_confirm_path == device.path;
  std::vector<WidgetBox> buttons;
  buttons.push_back(device_button(keys::rename, "Rename", device));
  // The question and its Cancel stand beside the confirmation, in the room
  // the row has after it: nothing before it moves.
  buttons.push_back(confirming ? forget_confirmation(device)
                               : device_button(keys::forget, forget_labels[0], device, forget_labels));
  if (confirming) {
    buttons.push_back(device_button(keys::cancel_forget, "Cancel", device));
  }
  children.push_back(buttons_with_line(spaced_buttons(std::move(buttons)),
                                       confirming ? std::optional(forget_question(device)) : std::nullopt));
}

void push_details(std::vector<WidgetBox>& children,
                  const BluetoothDevice& device,
                  const std::optional<std::string>& forget_confirm_path) {
  children.push_back(value_row("Address", device.address));
  if (device.rssi) {
    children.push_back(value_row("Signal", std::to_string(*device.rssi) + " dBm"));
  }
  // An unpaired device in range shows just its address and signal, with the audio note where it
  // applies.
  if (device.paired) {
    push_paired_details(children, device, forget_confirm_path);
  }
  // Matches the start of the icon name, so "audio-headset" and "audio-card" both get the note.
  if (device.icon.starts_with("audio-")) {
    children.push_back(caption_text(audio_caption));
  }
}

} // namespace

// Builds the row from the device and the pane's pairing, details and confirmation paths. It
// changes nothing, so a handler that alters one of those paths has to request a rebuild for the
// row to follow.
std::unique_ptr<kavo_ui::Widget> bluetooth_device_row(const BluetoothDevice& device, const BluetoothPane& pane) {
  const auto primary = primary_action(device, pane.pairing_path);
  std::vector<WidgetBox> top;
  top.push_back(boxed(role_text(device.name, TextRole::Value).with_ellipsis(true)));
  top.push_back(boxed(kavo_ui::Spacer()));
  top.push_back(device_button(primary.action, primary.label, device, primary_labels));
  // The comparison serves as the index: false picks "Details", true picks "Less".
  top.push_back(device_button(keys::details, details_labels[pane.details_path == device.path], device, details_labels));

  std::vector<WidgetBox> children;
  children.push_back(spaced_buttons(std::move(top)));
  children.push_back(caption_text(state_caption(device)));
  if (pane.details_path == device.path) {
    push_details(children, device, pane.forget_confirm_path);
  }
  kavo_ui::Column column = kavo_ui::Column().with_fill_width(true).with_grow(true);
  column.push(section_box(std::move(children)));
  return boxed(std::move(column));
}

// Offers each device's state to every handler in turn. Once one of them starts a change, the
// handlers after it see change set and leave their flags untaken, so a press on a second device is
// still there when the first change has ended.
void BluetoothPane::device_action(StateDocument& document) {
  // A copy, so the loop and the device references handed down stay valid if devices is replaced
  // meanwhile.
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

// Gives the ids of the two buttons of the open question, the confirming one first. Empty when no
// question is open or its device has left the list.
std::vector<std::string> BluetoothPane::confirmation_choices() const {
  auto confirming = std::ranges::find(devices, forget_confirm_path, &BluetoothDevice::path);
  if (!forget_confirm_path || confirming == devices.end()) {
    return {};
  }
  return {device_control_id(keys::forget, *confirming), device_control_id(keys::cancel_forget, *confirming)};
}

// Does nothing without an open question, which spares a needless rebuild.
void BluetoothPane::close_confirmation() {
  if (forget_confirm_path) {
    forget_confirm_path.reset();
    request_rebuild();
  }
}

// Unlike the handlers that wait, this takes the press even while another pairing runs and answers
// it with a refusal. pairing_path is not touched then, so the running pairing keeps its cancel
// button.
void BluetoothPane::pair_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::pair))) {
    return;
  }
  if (pairing) {
    finish_operation(Pair{device.path},
                     std::unexpected("Could not pair " + device.name + ": " + std::string(pairing_busy)));
    return;
  }
  // Makes this row's main button "Cancel pairing" until show_change_end clears the path.
  pairing_path = device.path;
  status_line = "Pairing " + device.name + "… Security prompts appear in system UI.";
  start_change({BluetoothChange::Kind::pair, device.path, device.name}, Pair{device.path});
}

// Pairing ends only when its own worker answers.
void BluetoothPane::cancel_pressed(StateDocument& document, const BluetoothDevice& device) {
  // Testing change before taking the flag is what makes a press wait: the flag stays in the state
  // until a later pass finds the slot free. The cancel takes the change slot, beside the pairing
  // it is meant to end.
  if (change || !take_state_flag(document, bluetooth_device_key(device.path, keys::cancel))) {
    return;
  }
  start_change({BluetoothChange::Kind::cancel_pairing, device.path, device.name}, std::nullopt);
}

// Called once for each direction, as connect and disconnect have flags of their own.
void BluetoothPane::connection_pressed(StateDocument& document, const BluetoothDevice& device, bool connect) {
  const std::string_view action = connect ? keys::connect : keys::disconnect;
  if (change || !take_state_flag(document, bluetooth_device_key(device.path, action))) {
    return;
  }
  if (connect) {
    start_change({BluetoothChange::Kind::connect, device.path, device.name}, Connect{device.path});
  } else {
    start_change({BluetoothChange::Kind::disconnect, device.path, device.name}, Disconnect{device.path});
  }
}

void BluetoothPane::details_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (!take_state_flag(document, bluetooth_device_key(device.path, keys::details))) {
    return;
  }
  // One path for the whole list, so opening a second device closes the first, and pressing the
  // open one closes it.
  details_path = details_path == device.path ? std::nullopt : std::optional(device.path);
  request_rebuild();
}

// While a change runs the switch is left as it is: a trust change running
// shows the trust asked for until it ends.
void BluetoothPane::trust_changed(StateDocument& document, const BluetoothDevice& device) {
  // Weighs three values: wanted is where the switch stands, trust_shown what the page last knew it
  // to show, and device.trusted what the service last reported. Only a switch that differs from
  // trust_shown counts as moved by the person.
  const std::string key = bluetooth_device_key(device.path, keys::trusted);
  auto wanted = read_state_bool(document, ObjId::root(), key);
  if (!wanted || change) {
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
  // Noted before the change starts, so the same move is not taken for a new one on the next pass.
  // With no entry yet the switch counts as moved, but nothing is sent if it already agrees with
  // the service.
  trust_shown[device.path] = *wanted;
  if (*wanted == device.trusted) {
    return;
  }
  BluetoothChange asked{BluetoothChange::Kind::trust, device.path, device.name};
  asked.value = *wanted;
  start_change(std::move(asked), std::nullopt);
}

void BluetoothPane::rename_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (change || !take_state_flag(document, bluetooth_device_key(device.path, keys::rename))) {
    return;
  }
  // Sent as entered; the message shows it without the spaces around it.
  auto alias =
      read_state_text(document, ObjId::root(), bluetooth_device_key(device.path, keys::alias)).value_or(std::string());
  // The same limit as the name field's, tested again before anything is sent. The flag is already
  // taken, so a refused name needs a new press.
  if (auto refused = longer_than(alias, "the name", name_max_characters)) {
    status_line = "Could not rename " + device.name + ": " + *refused + ".";
    request_rebuild();
    return;
  }
  BluetoothChange asked{BluetoothChange::Kind::rename, device.path, device.name};
  asked.alias = std::move(alias);
  start_change(std::move(asked), std::nullopt);
}

// Takes two presses. The first finds forget_confirm_path elsewhere or empty, sets it to this
// device and returns; the second finds it equal and starts the change. A first press on another
// device moves the question there.
void BluetoothPane::forget_pressed(StateDocument& document, const BluetoothDevice& device) {
  if (change || !take_state_flag(document, bluetooth_device_key(device.path, keys::forget))) {
    return;
  }
  const BluetoothOperation operation = Forget{device.path};
  // If the current operation is already this very forget and status_attached is set, the question
  // is skipped.
  const bool operation_match =
      status_attached && is_current_operation(encode_bluetooth_operation(bluetooth_operation::kind, operation));
  if (forget_confirm_path != device.path && !operation_match) {
    forget_confirm_path = device.path;
    request_rebuild();
    return;
  }
  // The question is not closed here: show_change_end does that once the device is forgotten.
  start_change({BluetoothChange::Kind::forget, device.path, device.name}, operation);
}

} // namespace settings::panes
