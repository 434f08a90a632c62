/*
 * Supplies the Updates section's rows: automatic updates, update checks, firmware, the download
 * schedule, restart and rollback. Most hold one call to systemd, the update service or the
 * firmware service, and then compare the answer and, where one is given, the system state. Failing
 * rows put a fault on the very call they hold, so the refusal arrives through the same path as a
 * success would. One firmware row also needs a prepared device, which is kept apart from the table
 * as a shared constant.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {
namespace {

// A firmware installation that plays at once, on mains power.
const Json quick_firmware = {
    {"firmware", {{"install", {{{"preparing", 1}}, {{"finished", true}, {"restart_required", true}}}}}},
    {"power", {{"battery", {{"state", "charging"}}}}}};

} // namespace

// Reads quick_firmware, which is built during this file's static initialization, so the function
// must not be called before that has run.
std::vector<KindRow> updates_rows() {
  // The two rollback rows are told apart by the booted version: choosing the rollback expects
  // 42.20261115.0, while opening its review expects 42.20261201.0. The review also names no held
  // call, and its answer is "completed: " with nothing after it.
  const std::string updates = "settings.section:updates";
  // Turning automatic updates off must show in two places: the timer unit reads "disabled" and the
  // stored preference is false. A successful check clears the offered update and fills the staged
  // version, while a failed one leaves staged null. An installed firmware update leaves the list
  // of updates empty and enters 0.1.14 in the history; a refused one keeps "System Firmware" in
  // the list. The refresh, schedule and metered rows give no state to compare, so only their
  // answer tells success from failure.
  return {
      {.name = "automatic updates turned off while another section shows",
       .section = SettingsSection::updates,
       .asked = {updates, "automatic", {{"value", false}}},
       .held = {"systemd.disable"},
       .answer = "succeeded: automatic-update timer changed",
       .system = {{"/systemd/units/bootc-fetch-apply-updates.timer/unit_file_state", "disabled"}},
       .stored = {{"/updates/auto", false}}},
      {.name = "an update check staged while another section shows",
       .section = SettingsSection::updates,
       .asked = {updates, "check"},
       .held = {"updates.stage_update"},
       .answer = "succeeded: update check finished",
       .system = {{"/updates/offered_update", nullptr}, {"/updates/status/status/staged/version", "42.20261210.0"}}},
      {.name = "an update check that fails while the page is built anew",
       .section = SettingsSection::updates,
       .asked = {updates, "check"},
       .held = {"updates.stage_update"},
       .page = PageGoes::rebuilt,
       .device = {{"faults", {{"updates.stage_update", "error: the image registry cannot be reached"}}}},
       .answer = "failed: Updates could not be checked: …",
       .system = {{"/updates/status/status/staged", nullptr}}},
      {.name = "the firmware metadata refreshed while the section is opened again",
       .section = SettingsSection::updates,
       .asked = {updates, "refresh-firmware"},
       .held = {"firmware.refresh_firmware_metadata"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: firmware metadata refreshed"},
      {.name = "a firmware installation while another section shows",
       .section = SettingsSection::updates,
       .asked = {updates, "install-firmware"},
       .held = {"firmware.start_firmware_install"},
       .device = quick_firmware,
       .answer = "succeeded: firmware installation finished",
       .system = {{"/firmware/updates", Json::array()}, {"/firmware/history/0/new_version", "0.1.14"}}},
      {.name = "a firmware installation the daemon refuses while the section is opened again",
       .section = SettingsSection::updates,
       .asked = {updates, "install-firmware"},
       .held = {"firmware.start_firmware_install"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"firmware.start_firmware_install", "the firmware daemon is busy"}}}},
       .answer = "failed: Firmware upgrades could not be installed: the firmware daemon is busy",
       .system = {{"/firmware/updates/0/name", "System Firmware"}}},
      {.name = "the download schedule changed while the section is opened again",
       .section = SettingsSection::updates,
       .asked = {updates, "schedule", {{"choice", "Daily"}}},
       .held = {"systemd.start"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: update schedule changed"},
      {.name = "metered downloads allowed while the page is built anew",
       .section = SettingsSection::updates,
       .asked = {updates, "metered", {{"value", true}}},
       .held = {"systemd.start"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: metered-network policy changed"},
      {.name = "a restart into the staged update while another section shows",
       .section = SettingsSection::updates,
       .asked = {updates, "restart"},
       .held = {"systemd.reboot"},
       .answer = "succeeded: restart command accepted by the system",
       .system = {{"/updates/reboot_requests/0/requested_at", "…"}}},
      {.name = "a rollback while the page is built anew",
       .section = SettingsSection::updates,
       .asked = {updates, "rollback"},
       .held = {"updates.roll_back"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: previous system image selected for next boot",
       .system = {{"/updates/status/status/booted/image/version", "42.20261115.0"}}},
      // Opening the rollback review only changes what the page shows.
      {.name = "the rollback review opened while the section is opened again",
       .section = SettingsSection::updates,
       .asked = {updates, "review-rollback"},
       .page = PageGoes::same_section_again,
       .answer = "completed: ",
       .system = {{"/updates/status/status/booted/image/version", "42.20261201.0"}}},
  };
}

} // namespace settings::operation_kinds
