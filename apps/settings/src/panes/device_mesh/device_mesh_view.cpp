// The page: one column of cards built from the pane's fields. The role,
// replication, workspace and service controls are bound to the section's
// actions, so a click travels as a device-mesh request like an agent's.

#include "panes/device_mesh/device_mesh_pane.hpp"

#include "mesh_workspaces/workspace_entries.hpp"
#include "model/device_mesh/mesh_choices.hpp"
#include "panes/device_mesh/continuity_cards.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "panes/device_mesh/mesh_controls.hpp"
#include "panes/device_mesh/pairing_cards.hpp"
#include "panes/device_mesh/roaming_card.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/device_mesh_resource.hpp"

#include <algorithm>
#include <array>
#include <memory>

namespace settings::panes {
namespace {

using kavo_relay::DeviceRole;
using kavo_relay::RelayConfig;

// One switch of the services card: the flag is the member its position is read from, the id names
// the control on the page, and the action picks the section's binding that a click travels
// through.
struct ServiceRow {
  std::string_view label;
  std::string_view description;
  bool RelayConfig::*flag;
  std::string_view id;
  std::string_view action;
};

constexpr std::array<ServiceRow, 4> service_rows = {{
    {"Collaboration and chat relay",
     "Keep workspace updates and messages moving between devices",
     &RelayConfig::inbound_relay,
     "device_mesh.inbound_relay",
     "inbound-relay"},
    {"Remote-control relay",
     "Connect remote-control sessions through this device when needed",
     &RelayConfig::remote_control_relay,
     "device_mesh.remote_relay",
     "remote-control"},
    {"Serve app backends",
     "Run compatible app services from this device",
     &RelayConfig::app_serving,
     "device_mesh.app_serving",
     "app-serving"},
    {"Accept distributed jobs",
     "Run compatible background jobs from this device",
     &RelayConfig::compute,
     "device_mesh.compute",
     "compute"},
}};

// Lines of the configuration and its apply; pairing lines show in the
// pairing cards.
constexpr std::array<std::string_view, 4> apply_line_prefixes = {
    "Configuration could not", "Not saved", "Saving", "Waiting"};

// The status line is shared with pairing, so its wording decides whether an apply card may show
// it. "Saved" must match whole, the others by their beginning: "Not saved: no space" passes, while
// a pairing line with another beginning does not. A new apply text has to fit one of these, or it
// shows in no card.
bool is_apply_line(std::string_view line) {
  return line == "Saved" || std::any_of(apply_line_prefixes.begin(), apply_line_prefixes.end(), [&](auto prefix) {
           return line.starts_with(prefix);
         });
}

// The first two roles have one caption each; the always-on role leaves the switch, because its
// caption also depends on the bindings and their replication.
std::string_view availability_caption(const RelayConfig& config) {
  switch (config.role) {
  case DeviceRole::interactive:
    return "Choose Always-on server to make this device your always-on sync home.";
  case DeviceRole::hybrid:
    return "Workspace updates stay available to your other devices while this device is awake.";
  case DeviceRole::always_on:
    break;
  }
  // Tested before the replication, so that full copies are not promised while no workspace is
  // bound.
  if (config.workspaces.empty()) {
    return "Workspaces added to this device stay available around the clock.";
  }
  if (std::holds_alternative<kavo_relay::replication::Full>(current_replication(config))) {
    return "Open workspaces, app progress, and full file copies stay available from this device.";
  }
  return "Open workspaces and app progress stay available from this device around the clock.";
}

WidgetBox continue_card(const kavo_actions::Resource& section,
                        const RelayConfig& config,
                        const std::optional<std::string>& apply_line) {
  auto list =
      widget_list(value_row("Workspace and app activity", "Sync automatically"),
                  caption_text("Pick up your open workspaces, app tabs, reading position, and playback on any device "
                               "signed in as you."));
  // Without bindings a replication choice would have no workspace to act on, so the row is plain
  // text in place of the dropdown.
  if (config.workspaces.empty()) {
    list.push_back(value_row("Files", "Download when opened"));
  } else {
    // The description and the selected label come from the same choice, so they cannot disagree.
    const auto& current = replication_choice(current_replication(config));
    list.push_back(described_setting_row_fixed(
        "Files",
        current.description,
        choice_dropdown(section, "replication", "device_mesh.replication", replication_options(), current.label)));
  }
  return card_with_line("Continue across devices", apply_line, section_box(std::move(list)));
}

WidgetBox availability_card(const kavo_actions::Resource& section,
                            const RelayConfig& config,
                            RelayHealth health,
                            const std::optional<std::string>& apply_line) {
  auto list = widget_list(described_setting_row_fixed(
      "This device",
      "Use it normally, sync while it is awake, or make it the always-on home for your workspaces and files.",
      choice_dropdown(section, "role", "device_mesh.role", role_options(), role_label(config.role))));
  // The health badge is about serving other devices, so an interactive device has no such row.
  if (config.role != DeviceRole::interactive) {
    const auto& text = relay_health_text(health);
    list.push_back(described_setting_row("Home peer", text.description, tone_badge(text.label, text.tone)));
  }
  // Counts the bindings and not the known workspaces: with five known and two kept it shows 2.
  list.push_back(value_row("Workspaces", std::to_string(config.workspaces.size())));
  list.push_back(caption_text(availability_caption(config)));
  return card_with_line("Device availability", apply_line, section_box(std::move(list)));
}

WidgetBox workspaces_card(const kavo_actions::Resource& section,
                          const RelayConfig& config,
                          const std::vector<WorkspaceEntry>& workspaces,
                          const std::optional<std::string>& apply_line) {
  std::vector<WidgetBox> list;
  if (workspaces.empty()) {
    list.push_back(caption_text("Your workspaces appear here as soon as they are opened."));
  }
  // The rows follow the known list, and a binding only turns its row's switch on. With 7 and 8
  // known and 7 and 9 bound, 7 is on, 8 is off and 9 has no row, though the availability card
  // counts two.
  for (const auto& [name, id] : workspaces) {
    const bool kept = std::any_of(config.workspaces.begin(), config.workspaces.end(), [id = id](const auto& binding) {
      return binding.workspace_id == id;
    });
    // The id and not the name goes into the binding and the control's id, so two workspaces of the
    // same name still have separate switches.
    list.push_back(described_setting_row(
        name,
        "Keep this workspace available from this device",
        switch_control(workspace_available_binding(section, id), "device_mesh.workspace." + std::to_string(id), kept)));
  }
  return card_with_line("Synced workspaces", apply_line, section_box(std::move(list)));
}

WidgetBox services_card(const kavo_actions::Resource& section,
                        const RelayConfig& config,
                        const std::optional<std::string>& apply_line) {
  std::vector<WidgetBox> list;
  // The switches show the configuration in memory, which a request edits before its apply has
  // ended; the apply line tells how far the change has come.
  for (const auto& row : service_rows) {
    list.push_back(described_setting_row(
        row.label,
        row.description,
        switch_control(device_mesh_toggle_binding(section, row.action), row.id, config.*(row.flag))));
  }
  return card_with_line("Device services", apply_line, section_box(std::move(list)));
}

} // namespace

// Builds the whole page anew from the fields and changes none of them, so whatever alters a shown
// field must also ask for a rebuild.
std::unique_ptr<kavo_ui::Widget> DeviceMeshPane::view() const {
  // One build of the section serves every control of the page.
  const auto section = device_mesh_section_resource();
  auto route = continuity_route(trusted.devices);
  // While the devices are still being read the list says nothing about the route, so the route is
  // marked as not known.
  route.known = !trusted.loading;
  // Filled by position, so the order must match the fields of the view. The last value lets the
  // home-server card show the pairing line only while the status line still equals it and the
  // pairing is not a personal one; as soon as an apply writes its own status, the line goes. The
  // test for a set line matters because two empty optionals compare equal.
  const PairingView pairing{this->pairing(),
                            pairing_personal,
                            pair_candidate,
                            status_line,
                            paired_server_count,
                            !pairing_personal && pairing_line && pairing_line == status_line};
  // The apply's line shows in the card of the control that started it.
  const auto apply_line = [this](MeshCard card) -> std::optional<std::string> {
    // One status line serves all the cards, so it shows only in the card last acted on, and only
    // if it is an apply's line.
    if (card != apply_card || !status_line || !is_apply_line(*status_line)) {
      return std::nullopt;
    }
    return status_line;
  };
  // A failed save outranks the apply's line: the apply's text may still speak of an earlier
  // change.
  const auto continuity_line = continuity_error ? continuity_error : apply_line(MeshCard::continuity);
  auto cards = widget_list(continue_card(section, relay_config, apply_line(MeshCard::continue_across)),
                           continuity_privacy_card(section, continuity, continuity_line, route),
                           continuity_route_card(route),
                           roaming_card(roaming.provenance, roaming.provenance_error),
                           continuity_activity_card(continuity),
                           personal_pairing_card(pairing),
                           trusted_devices_card(trusted),
                           availability_card(section, relay_config, relay_health, apply_line(MeshCard::availability)),
                           workspaces_card(section, relay_config, workspaces, apply_line(MeshCard::workspaces)),
                           home_server_pairing_card(pairing));
  // These cards come right after the home-server pairing card, so a newly paired server appears
  // below the control that added it.
  for (const auto& peer : home_peers) {
    cards.push_back(
        home_peer_card(peer, availability(peer.device_node_id), remove_pending.contains(peer.device_node_id)));
  }
  // An interactive device shows no service switches. Taking that role clears the inbound relay
  // flag, while the other three keep their values in the configuration and show again with a
  // serving role.
  if (relay_config.role != DeviceRole::interactive) {
    cards.push_back(services_card(section, relay_config, apply_line(MeshCard::services)));
  }
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
