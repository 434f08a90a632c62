// The pane's read of the trusted devices, on a worker: finding the identity
// folder of a fresh profile writes the default identity first, and the
// window never waits on the disk.

#include "panes/device_mesh/device_mesh_pane.hpp"

#include "workers/writes_in_progress.hpp"

#include <runtime_identity/unix.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view read_lost = "the work ended without an answer";

TrustedDevices unread(std::string why) {
  TrustedDevices trusted;
  trusted.devices_error = std::move(why);
  return trusted;
}

} // namespace

void DeviceMeshPane::take_trusted_read(kavo_ui::StateDocument& document) {
  if (trusted.loading && !trusted_reading.awaited()) {
    // Started with the first sync, through the starter the pane has by then.
    auto job = [held = hold_writes(runtime_identity::unix::default_identity_files())] {
      return load_trusted_devices();
    };
    trusted_reading.start(
        workers, "kavo-fleet-read", std::move(job), [](const WorkerFault& fault) { return unread(fault.text); });
  }
  auto read = trusted_reading.take([] { return unread(std::string(read_lost)); });
  if (!read) {
    return;
  }
  trusted = std::move(*read);
  // The first sync seeds the devices it knows; these came later.
  if (!seed_pending) {
    seed_trusted_devices(document, trusted);
  }
  request_rebuild();
}

} // namespace settings::panes
