// The pane's read of the trusted devices and its revocations, on workers:
// finding the identity folder of a fresh profile writes the default identity
// first, a revocation writes the fleet file, and the window never waits on
// the disk.

#include "panes/device_mesh/device_mesh_pane.hpp"

#include "workers/writes_in_progress.hpp"

#include <runtime_identity/unix.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view read_lost = "the work ended without an answer";

constexpr std::string_view revocation_lost = "the revocation ended without an answer; the list may not show it yet";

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

void DeviceMeshPane::take_revocation(kavo_ui::StateDocument& document) {
  const auto presses = take_device_presses(document, trusted);
  if (presses.changed) {
    request_rebuild();
  }
  if (const auto& revocation = presses.confirmed) {
    std::vector<std::filesystem::path> files;
    if (trusted.fleet_file) {
      files.push_back(*trusted.fleet_file);
    }
    // A close lets the fleet file's write land, as it does a queued write.
    auto job = [revocation = *revocation, held = hold_writes(files)] { return write_revocation(revocation); };
    revocation_writing.start(
        workers, "kavo-fleet-revoke", std::move(job), [revocation = *revocation](WorkerFault fault) {
          return RevocationEnd{revocation, std::move(fault.text), {}};
        });
  }
  auto ended = revocation_writing.take([] { return RevocationEnd{{}, std::string(revocation_lost), {}}; });
  if (!ended) {
    return;
  }
  take_revocation_end(trusted, std::move(*ended), status_line);
  request_rebuild();
}

} // namespace settings::panes
