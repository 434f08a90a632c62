#pragma once
// The checks a device-local operation passes before the runner hands it to
// its pane: its values are among the choices the pane offers, and the device,
// stream, output, queue or job it names is still there in the live state of
// the device. A failed check gives the text the runner rejects with.

#include "cells/device_local_request.hpp"
#include "operations/operations.hpp"

#include <expected>
#include <string>

namespace settings {

using CheckOutcome = std::expected<void, std::string>;

CheckOutcome check_operation(const UpdateOperation& operation);
CheckOutcome check_operation(const PowerOperation& operation);
CheckOutcome check_operation(const NetworkOperation& operation);
CheckOutcome check_operation(const BluetoothOperation& operation);
// Against one fresh snapshot of the audio graph.
CheckOutcome check_operation(const AudioOperation& operation);
// Against the live display hardware snapshot.
CheckOutcome check_operation(const DisplayOperation& operation);
// Against the print queues and jobs; a listing that fails counts as empty.
CheckOutcome check_operation(const PrinterOperation& operation);

// The checks of the operation's kind; storage, user and agent-model
// operations have none and pass.
CheckOutcome check_before_hand_off(const DeviceLocalRequest::Operation& operation);

} // namespace settings
