/*
 * Lists the Power section's operations as rows, each joining one request (target, control,
 * arguments) to what is held, the answer expected and the state to find afterwards. The two
 * profile rows name a service call to hold and look for the result in the system state. The other
 * four hold writes and look for it among the stored preferences.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

// The charge cap is asked only by the person at the device, so it has no
// row: an agent cannot ask for it.
std::vector<KindRow> power_rows() {
  const std::string power = "settings.section:power";
  // Designated initializers must follow the order in which KindRow declares its fields. A row
  // without .page takes that member's default, which the names describe as another section
  // showing. Choices are asked in the page's words but expected as stored: "5 minutes" becomes the
  // number 5, "Lock screen" becomes "lock". The refused row asks for Power Saver, yet expects
  // "balanced" to stay active and the fault's text to end the answer.
  return {
      {.name = "the power profile changed while another section shows",
       .section = SettingsSection::power,
       .asked = {power, "profile", {{"choice", "Performance"}}},
       .held = {"power.set_power_profile"},
       .answer = "succeeded: Performance is now active.",
       .system = {{"/power/profiles/active", "performance"}}},
      {.name = "a power profile the service refuses while the page is built anew",
       .section = SettingsSection::power,
       .asked = {power, "profile", {{"choice", "Power Saver"}}},
       .held = {"power.set_power_profile"},
       .page = PageGoes::rebuilt,
       .device = {{"faults", {{"power.set_power_profile", "the profile daemon is restarting"}}}},
       .answer = "failed: Could not change the power profile: the profile daemon is restarting",
       .system = {{"/power/profiles/active", "balanced"}}},
      {.name = "automatic suspend turned off while the section is opened again",
       .section = SettingsSection::power,
       .asked = {power, "auto_suspend", {{"value", false}}},
       .held_writes = true,
       .page = PageGoes::same_section_again,
       .answer = "succeeded: Automatic suspend preference saved.",
       .stored = {{"/power/auto_suspend", false}}},
      {.name = "the screen blank delay stored while another section shows",
       .section = SettingsSection::power,
       .asked = {power, "blank-after", {{"choice", "5 minutes"}}},
       .held_writes = true,
       .answer = "succeeded: Screen blank timeout saved.",
       .stored = {{"/power/blank_minutes", 5}}},
      {.name = "a profile's suspend delay stored while the page is built anew",
       .section = SettingsSection::power,
       .asked = {power, "saver-suspend", {{"choice", "15 minutes"}}},
       .held_writes = true,
       .page = PageGoes::rebuilt,
       .answer = "succeeded: saver suspend timeout saved.",
       .stored = {{"/power/saver_suspend_minutes", 15}}},
      {.name = "the lid-close action stored while the section is opened again",
       .section = SettingsSection::power,
       .asked = {power, "lid", {{"choice", "Lock screen"}}},
       .held_writes = true,
       .page = PageGoes::same_section_again,
       .answer = "succeeded: Lid-close action saved.",
       .stored = {{"/power/lid_close_action", "lock"}}},
  };
}

} // namespace settings::operation_kinds
