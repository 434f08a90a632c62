/*
 * Gives the network section's two rows to the table of operation kinds: one radio change that
 * succeeds and one that is refused, each held while its page goes.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> network_rows() {
  const std::string network = "settings.section:network";
  // The refused row holds and faults the same operation, so it fails only after the page is built
  // anew, and airplane_mode must still read false.
  return {
      {.name = "Wi-Fi turned off while another section shows",
       .section = SettingsSection::network,
       .asked = {network, "wifi", {{"value", false}}},
       .held = {"network.set_wifi"},
       .answer = "succeeded: Wi-Fi disabled.",
       .system = {{"/network/wifi_enabled", false}}},
      {.name = "airplane mode refused while the page is built anew",
       .section = SettingsSection::network,
       .asked = {network, "enable-airplane-mode"},
       .held = {"network.set_airplane_mode"},
       .page = PageGoes::rebuilt,
       .device = {{"faults", {{"network.set_airplane_mode", "rfkill is hard-blocked"}}}},
       .answer = "failed: Could not change airplane state: rfkill is hard-blocked",
       .system = {{"/network/radio/airplane_mode", false}}},
  };
}

} // namespace settings::operation_kinds
