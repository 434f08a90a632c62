// The pane's read of the trusted devices and its revocations, on workers:
// finding the identity folder of a fresh profile writes the default identity
// first, a revocation writes the fleet file, and the window never waits on
// the disk.

#include "panes/device_mesh/device_mesh_pane.hpp"

#include "section_list/settings_section.hpp"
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
  if (revocation_step) {
    // Taken over from the page before: still being written.
    trusted.revoking = revocation_step->change().device;
  }
  // The first sync seeds the devices it knows; these came later.
  if (!seed_pending) {
    seed_trusted_devices(document, trusted);
  }
  request_rebuild();
}

// The window holds the revocation: a new page of the section shows it being
// written, then revoked, and one that fails once its page went is told.
void DeviceMeshPane::take_revocation(kavo_ui::StateDocument& document) {
  const auto presses = take_device_presses(document, trusted);
  if (presses.changed) {
    request_rebuild();
  }
  const auto& revocation = presses.confirmed;
  if (!revocation) {
    return;
  }
  std::vector<std::filesystem::path> files;
  if (trusted.fleet_file) {
    files.push_back(*trusted.fleet_file);
  }
  // A close lets the fleet file's write land, as it does a queued write.
  auto job = [revocation = *revocation, held = hold_writes(files)] { return write_revocation(revocation); };
  auto fault = [revocation = *revocation](WorkerFault fault) {
    return RevocationEnd{revocation, std::move(fault.text), {}};
  };
  revocation_step = operations->hold(
      no_operation,
      HeldPlan<Revocation, RevocationEnd>{
          std::string(SettingsSection(SettingsSection::devices_sync).id()),
          *revocation,
          {},
          step_on_worker<RevocationEnd>(workers, "kavo-fleet-revoke", std::move(job), std::move(fault)),
          [](const Revocation& asked, const StepEnd<RevocationEnd>& end) -> HeldOutcome {
            const auto shown = end ? *end : RevocationEnd{asked, std::string(revocation_lost), {}};
            return revocation_outcome(shown);
          }});
}

void DeviceMeshPane::show_revocation_end(const HeldHandle<Revocation, RevocationEnd>& ended) {
  take_revocation_end(trusted,
                      ended.end() ? *ended.end() : RevocationEnd{ended.change(), std::string(revocation_lost), {}},
                      status_line);
  request_rebuild();
}

} // namespace settings::panes
