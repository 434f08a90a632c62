/*
 * Gives the Bluetooth section's rows to the table of operation kinds. Each row holds one adapter
 * operation by name, so its page goes while the call is still waiting, and the answer is read
 * after the hold is lifted. Apart from scripted faults, the rows start from the simulator's
 * default device, and their probes depend on the order in which that document lists its devices.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

// A refusal row names the same operation in .held and in its faults, so the call first waits and
// then fails. The scripted reason must appear in the answer, and the probe checks that the old
// state stayed: the refused disconnect still expects /bluetooth/devices/0/connected to be true,
// where the successful one expects false.
std::vector<KindRow> bluetooth_rows() {
  const std::string bluetooth = "settings.section:bluetooth";
  // A device resource is its type, a colon and the device's BlueZ object path. The headphones,
  // mouse and phone stand at indexes 0, 1 and 2 of /bluetooth/devices at the start, and the probes
  // use those numbers, so reordering the default devices breaks these rows.
  const std::string headphones = "settings.bluetooth-device:/org/bluez/hci0/dev_38_18_4C_1A_2B_3C";
  const std::string mouse = "settings.bluetooth-device:/org/bluez/hci0/dev_F4_73_35_8D_11_02";
  const std::string phone = "settings.bluetooth-device:/org/bluez/hci0/dev_5C_F9_38_A4_07_E1";
  // Forgetting takes the mouse out of the list, so the phone moves from index 2 to index 1 and the
  // mouse turns up as entry 0 of in_range; that is why this row probes names. Turning Bluetooth
  // off must also drop the headphones' connection, hence its second probe. The refresh row has no
  // system probe, so only its answer is checked.
  return {
      {.name = "a device paired while the section is opened again",
       .section = SettingsSection::bluetooth,
       .asked = {phone, "pair"},
       .held = {"bluetooth.pair"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: Pixel 8 is paired and connected.",
       .system = {{"/bluetooth/devices/2/paired", true}, {"/bluetooth/devices/2/connected", true}}},
      {.name = "a pairing the device refuses while another section shows",
       .section = SettingsSection::bluetooth,
       .asked = {phone, "pair"},
       .held = {"bluetooth.pair"},
       .device = {{"faults", {{"bluetooth.pair", "org.bluez.Error.AuthenticationFailed"}}}},
       .answer = "failed: Could not pair Pixel 8: org.bluez.Error.AuthenticationFailed Check that it is awake and "
                 "in pairing mode, then retry.",
       .system = {{"/bluetooth/devices/2/paired", false}}},
      {.name = "a device connected while another section shows",
       .section = SettingsSection::bluetooth,
       .asked = {mouse, "connect"},
       .held = {"bluetooth.connect"},
       .answer = "succeeded: Connected MX Master 3.",
       .system = {{"/bluetooth/devices/1/connected", true}}},
      {.name = "a device disconnected while the page is built anew",
       .section = SettingsSection::bluetooth,
       .asked = {headphones, "disconnect"},
       .held = {"bluetooth.disconnect"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: Disconnected WH-1000XM4.",
       .system = {{"/bluetooth/devices/0/connected", false}}},
      {.name = "a disconnect the adapter refuses while the section is opened again",
       .section = SettingsSection::bluetooth,
       .asked = {headphones, "disconnect"},
       .held = {"bluetooth.disconnect"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"bluetooth.disconnect", "org.bluez.Error.NotReady"}}}},
       .answer = "failed: Could not disconnect WH-1000XM4: org.bluez.Error.NotReady Check that it is awake and in "
                 "range, then retry.",
       .system = {{"/bluetooth/devices/0/connected", true}}},
      {.name = "a device forgotten while another section shows",
       .section = SettingsSection::bluetooth,
       .asked = {mouse, "forget"},
       .held = {"bluetooth.forget"},
       .answer = "succeeded: Forgot MX Master 3.",
       .system = {{"/bluetooth/devices/1/name", "Pixel 8"}, {"/bluetooth/in_range/0/name", "MX Master 3"}}},
      {.name = "Bluetooth turned off while the section is opened again",
       .section = SettingsSection::bluetooth,
       .asked = {bluetooth, "bluetooth", {{"value", false}}},
       .held = {"bluetooth.set_powered"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: Bluetooth disabled.",
       .system = {{"/bluetooth/powered", false}, {"/bluetooth/devices/0/connected", false}}},
      {.name = "Bluetooth power the adapter refuses while another section shows",
       .section = SettingsSection::bluetooth,
       .asked = {bluetooth, "bluetooth", {{"value", false}}},
       .held = {"bluetooth.set_powered"},
       .device = {{"faults", {{"bluetooth.set_powered", "rfkill is hard-blocked"}}}},
       .answer = "failed: Could not change Bluetooth power: rfkill is hard-blocked",
       .system = {{"/bluetooth/powered", true}}},
      {.name = "discovery started while the page is built anew",
       .section = SettingsSection::bluetooth,
       .asked = {bluetooth, "scan"},
       .held = {"bluetooth.start_scan"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: Bluetooth discovery started.",
       .system = {{"/bluetooth/scanning", true}}},
      // The page is shown before the adapter's state is held: building it
      // reads that state.
      {.name = "the devices read again while another section shows",
       .section = SettingsSection::bluetooth,
       .asked = {bluetooth, "refresh"},
       .held = {"bluetooth.is_scanning"},
       .before = {{bluetooth, "refresh"}},
       .answer = "succeeded: Bluetooth devices refreshed."},
  };
}

} // namespace settings::operation_kinds
