// The changes the Bluetooth page asks of the service: each runs on a worker
// held by the program's records from its start, which answer its request
// with how it ended; the page (this one, or the next of the section) then
// shows that end and the state read after it.

#include "panes/bluetooth/bluetooth_keys.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "section_list/settings_section.hpp"
#include "state/local_state.hpp"
#include "text/unicode_text.hpp"

#include <algorithm>
#include <utility>

namespace settings::panes {
namespace {

namespace keys = bluetooth_keys;
using Kind = BluetoothChange::Kind;
using kavo_ui::StateDocument;

// Stands in when the end holds neither a pairing outcome nor an error of the service call, as when
// the step itself was lost.
constexpr std::string_view pairing_vanished = "pairing ended without a result";
// Starts with a space because it is appended directly to the service's error text; retry_pairing
// does the same.
constexpr std::string_view retry_in_range = " Check that it is awake and in range, then retry.";
constexpr std::string_view retry_pairing = " Check that it is awake and in pairing mode, then retry.";

// Makes the one service call a change stands for. Pair and refresh make none here:
// run_bluetooth_change pairs by itself, and a refresh is just the read that follows, so it gets an
// empty success.
BluetoothBackend::Result call_service(const BluetoothChange& change, const BluetoothBackend& backend) {
  switch (change.kind) {
  case Kind::power:
    return backend.set_powered(change.value);
  case Kind::discovery:
    // For discovery, value is true when the scan is to stop, the reverse of power, where true
    // switches on. The answer texts and show_change_end rely on the same sense.
    return change.value ? backend.stop_scan() : backend.start_scan();
  case Kind::cancel_pairing:
    return backend.cancel_pairing(change.path);
  case Kind::connect:
    return backend.connect(change.path);
  case Kind::disconnect:
    return backend.disconnect(change.path);
  case Kind::trust:
    return backend.set_trusted(change.path, change.value);
  case Kind::rename:
    return backend.set_alias(change.path, change.alias);
  case Kind::forget:
    return backend.forget(change.path);
  case Kind::refresh:
  case Kind::pair:
    break;
  }
  return {};
}

// Three separate queries, each with its own error, so one may fail while the others still bring
// news. take_read handles them one by one.
BluetoothRead read_bluetooth(const BluetoothBackend& backend) {
  return BluetoothRead{backend.devices(), backend.is_powered(), backend.is_scanning()};
}

// The service's error, or why the step gave no answer; none when it did
// what was asked.
std::optional<std::string> failure_of(const StepEnd<BluetoothChangeEnd>& end) {
  // The outer error means the step gave no end at all, so it has to be ruled out before done is
  // looked at.
  if (!end) {
    return end.error().reason;
  }
  if (!end->done) {
    return end->done.error();
  }
  return std::nullopt;
}

OperationResult pairing_answer(const BluetoothChange& change, const StepEnd<BluetoothChangeEnd>& end) {
  PairOutcome outcome = pair_outcome::Failed{std::string(pairing_vanished)};
  // The pairing outcome is looked at first because run_bluetooth_change never writes done for a
  // pairing.
  if (end && end->pairing) {
    outcome = *end->pairing;
  } else if (end && !end->done) {
    outcome = pair_outcome::Failed{end->done.error()};
  }
  if (const auto* failed = std::get_if<pair_outcome::Failed>(&outcome)) {
    return std::unexpected("Could not pair " + change.name + ": " + failed->error + std::string(retry_pairing));
  }
  // Reached with Failed ruled out, so the get finds Paired; a further alternative in PairOutcome
  // would throw here. A connect error after a finished bond still counts as success, since the
  // device is paired and Connect is enough to go on.
  if (const auto& connect_error = std::get<pair_outcome::Paired>(outcome).connect_error) {
    return change.name + " paired, but did not connect: " + *connect_error + " Use Connect to retry.";
  }
  return change.name + " is paired and connected.";
}

// Why a refresh read no list; none when it did.
std::optional<std::string> refresh_failure(const StepEnd<BluetoothChangeEnd>& end) {
  if (auto failure = failure_of(end)) {
    return failure;
  }
  // Just the device list decides: a refresh whose powered or scanning query failed still counts as
  // done.
  if (end->read && !end->read->devices) {
    return end->read->devices.error();
  }
  return std::nullopt;
}

// The failed text is a prefix that the reason is joined to: "Could not cancel pairing: " with the
// reason "timeout" gives "Could not cancel pairing: timeout".
OperationResult outcome_of(const std::optional<std::string>& failure, std::string success, std::string failed) {
  return failure ? OperationResult(std::unexpected(std::move(failed) + *failure)) : OperationResult(std::move(success));
}

std::string shown(const OperationResult& outcome) {
  return outcome ? *outcome : outcome.error();
}

// The line the page shows for the change's end, where it differs from the
// answer; none where the answer is the line.
std::optional<std::string> own_line(const BluetoothChange& change, const std::optional<std::string>& failure) {
  switch (change.kind) {
  case Kind::power:
    // On failure this gives none, so show_change_end falls back to the answer's "Could not change
    // Bluetooth power: " line.
    return failure ? std::nullopt : std::optional<std::string>(change.value ? "Bluetooth is on." : "Bluetooth is off.");
  case Kind::discovery:
    if (failure) {
      return "Could not change discovery: " + *failure;
    }
    return change.value ? "Discovery stopped." : "Discovery started. Use Refresh as devices wake up.";
  case Kind::forget:
    return failure ? std::nullopt : std::optional("Forgot " + change.name + ". Pair it again to reconnect.");
  default:
    return std::nullopt;
  }
}

std::string bluetooth_owner() {
  return std::string(SettingsSection(SettingsSection::bluetooth).id());
}

} // namespace

// Runs on the worker and works from its two arguments alone, so it touches nothing of the pane.
// Its end fills pairing for a pairing and done for the other kinds.
BluetoothChangeEnd run_bluetooth_change(const BluetoothChange& change, const BluetoothBackend& backend) {
  BluetoothChangeEnd end;
  if (change.kind == Kind::pair) {
    // An error of the call counts as a failed pairing with its text.
    auto paired = backend.pair(change.path);
    end.pairing = paired ? std::move(*paired) : PairOutcome(pair_outcome::Failed{paired.error()});
  } else {
    end.done = call_service(change, backend);
  }
  // Read after a failed change too, so the page shows what the service reports and not what was
  // asked for.
  end.read = read_bluetooth(backend);
  return end;
}

// Used twice for the same end: as the answer to the request and, where own_line gives none, as the
// page's status line. It depends on its arguments alone, so the two agree.
OperationResult bluetooth_change_answer(const BluetoothChange& change, const StepEnd<BluetoothChangeEnd>& end) {
  const auto failure = failure_of(end);
  switch (change.kind) {
  case Kind::power:
    return outcome_of(
        failure, change.value ? "Bluetooth enabled." : "Bluetooth disabled.", "Could not change Bluetooth power: ");
  case Kind::discovery:
    return outcome_of(failure,
                      change.value ? "Bluetooth discovery stopped." : "Bluetooth discovery started.",
                      "Could not change Bluetooth discovery: ");
  case Kind::refresh:
    return outcome_of(refresh_failure(end), "Bluetooth devices refreshed.", "Could not refresh Bluetooth devices: ");
  case Kind::pair:
    return pairing_answer(change, end);
  case Kind::cancel_pairing:
    return outcome_of(failure, "Cancelled pairing " + change.name + ".", "Could not cancel pairing: ");
  case Kind::connect:
  case Kind::disconnect: {
    const std::string action = change.kind == Kind::connect ? "connect" : "disconnect";
    if (failure) {
      return std::unexpected("Could not " + action + " " + change.name + ": " + *failure + std::string(retry_in_range));
    }
    return (change.kind == Kind::connect ? "Connected " : "Disconnected ") + change.name + ".";
  }
  case Kind::trust:
    return outcome_of(failure,
                      change.name + (change.value ? " is now trusted." : " now requires service authorisation."),
                      "Could not change device trust: ");
  case Kind::rename:
    return outcome_of(failure,
                      "Renamed device to " + std::string(trim_white_space(change.alias)) + ".",
                      "Could not rename " + change.name + ": ");
  case Kind::forget:
    return outcome_of(failure, "Forgot " + change.name + ".", "Could not forget " + change.name + ": ");
  }
  // Every kind handled above returns, so this is reached only by a value outside those cases.
  return std::unexpected(std::string(step_lost_text));
}

// Starts the change on a worker and keeps its handle in pairing or change. Without an operation,
// as for trust, rename and cancelling a pairing, the record is no_operation. Callers first make
// sure the slot is empty, because the assignment replaces what it held.
void BluetoothPane::start_change(BluetoothChange asked, std::optional<BluetoothOperation> operation) {
  const OperationId record =
      operation ? answering(encode_bluetooth_operation(bluetooth_operation::kind, *operation)) : no_operation;
  // Taken before asked is moved into the plan, as it is needed again afterwards to choose the
  // slot.
  const bool pairs = asked.kind == Kind::pair;
  // The job copies the change and the backend pointer and does not capture the pane, which may be
  // gone before the worker ends. The copy of asked must be made before the move below.
  auto job = [asked, backend = backend] { return run_bluetooth_change(asked, *backend); };
  auto fault = [](const WorkerFault& fault) {
    // The fault's text goes into both done and pairing, so failure_of and pairing_answer each find
    // it whatever the kind. With no read, the page's state is left alone.
    return BluetoothChangeEnd{std::unexpected(fault.text), pair_outcome::Failed{fault.text}, std::nullopt};
  };
  auto held =
      operations->hold(record,
                       HeldPlan<BluetoothChange, BluetoothChangeEnd>{
                           bluetooth_owner(),
                           std::move(asked),
                           {},
                           step_on_worker<BluetoothChangeEnd>(
                               workers, pairs ? "kavo-bt-pair" : "kavo-bt-change", std::move(job), std::move(fault)),
                           [](BluetoothChange& change, const StepEnd<BluetoothChangeEnd>& end) -> HeldOutcome {
                             return bluetooth_change_answer(change, end);
                           }});
  (pairs ? pairing : change) = std::move(held);
  request_rebuild();
}

// The pairing is shown before the change. If both ended since the last pass, the line of the
// change replaces that of the pairing, unless it is a refresh that read its list.
void BluetoothPane::show_ended_changes(StateDocument& document) {
  for (auto* slot : {&pairing, &change}) {
    if (*slot && (*slot)->ended()) {
      // Moved out and the slot emptied first, so the page no longer counts the change as running
      // while its end is shown.
      const HeldChange ended = std::move(**slot);
      slot->reset();
      show_change_end(document, ended.change(), ended.end());
    }
  }
}

void BluetoothPane::show_change_end(StateDocument& document,
                                    const BluetoothChange& ended,
                                    const StepEnd<BluetoothChangeEnd>& end) {
  const auto failure = failure_of(end);
  // The value asked for is taken first and the read after it wins, so it stands only where the
  // read brought no powered or scanning value.
  if (!failure && ended.kind == Kind::power) {
    powered = ended.value;
  } else if (!failure && ended.kind == Kind::discovery) {
    scanning = !ended.value;
  }
  // Must come before the line and the switches below: it may write a read error to status_line,
  // which the change's own line then replaces, and the trust case looks the device up in the new
  // list.
  if (end && end->read) {
    take_read(*end->read);
  }
  if (ended.kind != Kind::refresh) {
    status_line = own_line(ended, failure).value_or(shown(bluetooth_change_answer(ended, end)));
  } else if (auto refresh_failed = refresh_failure(end)) {
    // A refresh that read the list leaves the line as it was.
    status_line = "Could not refresh devices: " + *refresh_failed;
  }
  switch (ended.kind) {
  case Kind::pair:
    // Turns the row's "Cancel pairing" button back into the one that fits the device's state.
    pairing_path.reset();
    break;
  case Kind::power:
    // The switch shows the adapter as it is.
    put_state(document, keys::enabled, powered);
    break;
  case Kind::trust:
    if (failure) {
      // Puts the switch back after a failed trust change. A device no longer listed gets the
      // opposite of what was asked. trust_shown is set to the same value, or trust_changed would
      // take the moved switch for a new request and send it again.
      auto device = std::ranges::find(devices, ended.path, &BluetoothDevice::path);
      const bool trusted = device != devices.end() ? device->trusted : !ended.value;
      put_state(document, bluetooth_device_key(ended.path, keys::trusted), trusted);
      trust_shown[ended.path] = trusted;
    }
    break;
  case Kind::forget:
    // After a failure the question stays open for another try, and a question open on another
    // device is left alone.
    if (!failure && forget_confirm_path == ended.path) {
      forget_confirm_path.reset();
    }
    break;
  default:
    break;
  }
  request_rebuild();
}

// Reads on the calling thread, unlike a refresh, whose read runs on a worker.
void BluetoothPane::reload_devices() {
  take_read(read_bluetooth(*backend));
  request_rebuild();
}

// A read that failed keeps what the page shows and says why.
void BluetoothPane::take_read(const BluetoothRead& read) {
  // Each value is replaced only if its own query succeeded. A failed list is told on the status
  // line; a failed powered or scanning query just leaves the old value.
  if (read.devices) {
    devices = *read.devices;
  } else {
    status_line = "Could not refresh devices: " + read.devices.error();
  }
  if (read.scanning) {
    scanning = *read.scanning;
  }
  if (read.powered) {
    powered = *read.powered;
  }
}

} // namespace settings::panes
