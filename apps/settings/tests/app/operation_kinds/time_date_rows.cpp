/*
 * Supplies the Time & Date rows: automatic time, the time zone and the clock format. Three rows
 * hold a call to the time service and check the system state, and the last holds writes and checks
 * the stored preference instead.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

// The runner carries these out itself: the time service's changes on a
// worker, the clock format as a stored preference.
std::vector<KindRow> time_date_rows() {
  const std::string time = "settings.section:time_date";
  // Both time zone rows ask for Asia/Tokyo and differ in the fault and in what the page does.
  // Without the fault the zone becomes Asia/Tokyo; with it Europe/Amsterdam must remain, and the
  // fault's text follows the fixed part of the answer. The clock control is a switch for 24-hour
  // time, so false is expected in the store as "H12".
  return {
      {.name = "automatic time turned off while another section shows",
       .section = SettingsSection::time_date,
       .asked = {time, "automatic-time", {{"value", false}}},
       .held = {"time.set_ntp"},
       .answer = "succeeded: automatic time updated",
       .system = {{"/time/ntp", false}}},
      {.name = "the time zone changed while the page is built anew",
       .section = SettingsSection::time_date,
       .asked = {time, "timezone", {{"choice", "Asia/Tokyo"}}},
       .held = {"time.set_timezone"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: time zone updated",
       .system = {{"/time/timezone", "Asia/Tokyo"}}},
      {.name = "a time zone the service refuses while the section is opened again",
       .section = SettingsSection::time_date,
       .asked = {time, "timezone", {{"choice", "Asia/Tokyo"}}},
       .held = {"time.set_timezone"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"time.set_timezone", "timedated is not running"}}}},
       .answer = "failed: time zone could not be changed: timedated is not running",
       .system = {{"/time/timezone", "Europe/Amsterdam"}}},
      {.name = "the 12-hour clock stored while another section shows",
       .section = SettingsSection::time_date,
       .asked = {time, "24-hour", {{"value", false}}},
       .held_writes = true,
       .answer = "succeeded: clock format updated",
       .stored = {{"/locale/time_format", "H12"}}},
  };
}

} // namespace settings::operation_kinds
