/*
 * Gives the device and sync section's rows to the table of operation kinds. Each row holds the
 * same relay apply while its page goes. A success then shows in the relay file or in
 * settings-store.json, and a refusal must leave the old values there.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {
namespace {

// The leading slash makes the runner look this path up as a system file of the device; a relative
// one such as kavo/state.json is taken from the configuration folder. A .files probe compares
// whole lines without trimming, so role = 'always-on' has to match down to its quotes and spaces.
const std::string relay_file = "/etc/kavo/relay.toml";
// Compared with the whole answer, so rewording the message fails every row here that expects
// success.
const std::string saved = "succeeded: Device & Sync settings saved on this device";
// Held inside the privileged tool: the apply waits there, off the window's
// thread.
const std::vector<std::string> apply_held = {"home_peer_control.apply"};
// Merged into the device before the window opens. The apply is held as well, so it fails only once
// let go, and this reason ends the answer after "Not saved: ".
const Json relay_busy = {{"faults", {{"home_peer_control.apply", "the relay service is busy"}}}};

} // namespace

std::vector<KindRow> devices_sync_rows() {
  const std::string mesh = "settings.section:devices_sync";
  // The full-copy row starts with workspace 7 on demand and expects both the general flag and a
  // workspace line to change. The refused remote control checks two lines: the false one is
  // present and, by the last field, the true one is absent. The refused media row needs false and
  // an empty array really stored, because a missing pointer reads as null and equals neither.
  return {
      {.name = "the device made an always-on server while another section shows",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "role", {{"choice", "Always-on server"}}},
       .held = apply_held,
       .answer = saved,
       .files = {{relay_file, "role = 'always-on'"}, {relay_file, "inbound_relay = true"}}},
      {.name = "full workspace copies kept while the section is opened again",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "replication", {{"choice", "Full workspace copy"}}},
       .held = apply_held,
       .page = PageGoes::same_section_again,
       .answer = saved,
       .written = {{relay_file, "role = 'hybrid'\n\n[[workspaces]]\nid = 7\nreplication = 'on-demand'\n"}},
       .files = {{relay_file, "full_content_replication = true"}, {relay_file, "replication = 'full'"}}},
      {.name = "the inbound relay turned on while the page is built anew",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "inbound-relay", {{"value", true}}},
       .held = apply_held,
       .page = PageGoes::rebuilt,
       .answer = saved,
       .files = {{relay_file, "inbound_relay = true"}}},
      {.name = "remote control refused by the relay tool while another section shows",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "remote-control", {{"value", true}}},
       .held = apply_held,
       .device = relay_busy,
       .answer = "failed: Not saved: the relay service is busy",
       .written = {{relay_file, "role = 'hybrid'\nremote_control_relay = false\n"}},
       .files = {{relay_file, "remote_control_relay = false"}, {relay_file, "remote_control_relay = true", false}}},
      {.name = "app serving turned on while the section is opened again",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "app-serving", {{"value", true}}},
       .held = apply_held,
       .page = PageGoes::same_section_again,
       .answer = saved,
       .files = {{relay_file, "app_serving = true"}}},
      {.name = "remote compute turned on while the page is built anew",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "compute", {{"value", true}}},
       .held = apply_held,
       .page = PageGoes::rebuilt,
       .answer = saved,
       .files = {{relay_file, "compute = true"}}},
      {.name = "a workspace kept on this device while another section shows",
       .section = SettingsSection::devices_sync,
       .asked = {"settings.device-mesh-workspace:7", "set-available", {{"value", true}}},
       .held = apply_held,
       .answer = saved,
       .written = {{"kavo/state.json", R"({"workspaces": [{"name": "Notes", "id": 7}]})"}},
       .files = {{relay_file, "id = 7"}}},
      {.name = "Continuity clipboard allowed while the page is built anew",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "continuity-clipboard", {{"value", true}}},
       .held = apply_held,
       .page = PageGoes::rebuilt,
       .answer = saved,
       .store = {{"/continuity/clipboard", true}, {"/continuity/audit/0/capability", "clipboard"}}},
      {.name = "Continuity media refused by the relay tool while the section is opened again",
       .section = SettingsSection::devices_sync,
       .asked = {mesh, "continuity-media", {{"value", true}}},
       .held = apply_held,
       .page = PageGoes::same_section_again,
       .device = relay_busy,
       .answer = "failed: Not saved: the relay service is busy",
       .store = {{"/continuity/media", false}, {"/continuity/audit", Json::array()}}},
  };
}

} // namespace settings::operation_kinds
