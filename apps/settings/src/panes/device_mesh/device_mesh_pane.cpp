#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/device_mesh/make_device_mesh_pane.hpp"

#include "actions/action_contexts.hpp"
#include "identity/identity_root.hpp"
#include "mesh_workspaces/workspace_entries.hpp"
#include "operations/operation_text.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <settings_store/roaming_provenance.hpp>
#include <settings_store/sections.hpp>

#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view loaded_text = "Configuration loaded";
constexpr std::string_view not_configured_text = "Not configured on this device";
constexpr auto command_poll_interval = std::chrono::milliseconds(100);

} // namespace

DeviceMeshPane::DeviceMeshPane() {
  auto loaded = kavo_relay::RelayConfig::load(relay_config_file);
  if (loaded) {
    relay_config = std::move(*loaded);
    status_line = std::string(loaded_text);
  } else if (loaded.error().kind == kavo_relay::ConfigError::Kind::not_found) {
    relay_config = kavo_relay::RelayConfig::default_config();
    status_line = std::string(not_configured_text);
  } else {
    relay_config = kavo_relay::RelayConfig::default_config();
    config_error = loaded.error().display();
    status_line = std::string(unreadable_config_prefix) + *config_error;
  }
  relay_health = panes::relay_health(relay_config, std::chrono::system_clock::now());
  workspaces = load_workspace_entries(relay_config);
  const auto root = identity_root();
  home_peers = root ? load_home_peers(*root) : std::vector<HomePeerRegistration>();
  paired_server_count = home_peers.size();
  trusted.loading = true;
  settings_path = settings_store::settings_path();
  continuity = load_continuity_privacy(settings_path);
  provenance_path = settings_store::roaming_provenance::path();
  roaming = load_roaming_provenance(provenance_path);
  peer_last_seen = root ? load_home_peer_health(*root) : PeerLastSeen();
}

DeviceMeshPane&& DeviceMeshPane::with_requests(DeviceLocalRequestCell cell) && {
  // The controls stay on the window's document: only the requests come here.
  request_cell = std::move(cell);
  return std::move(*this);
}

DeviceMeshPane&& DeviceMeshPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  held_continuity =
      operations->running_of<HeldContinuity, ContinuityApplied>(SettingsSection(SettingsSection::devices_sync).id());
  return std::move(*this);
}

void DeviceMeshPane::apply_layout(const kavo_ui::LayoutTree& tree,
                                  kavo_ui::NodeId node,
                                  double origin_x,
                                  double origin_y) {
  if (!tree.layout(node)) {
    place_at(kavo_ui::Rect{origin_x, origin_y, origin_x, origin_y});
  }
  PaneFrame::apply_layout(tree, node, origin_x, origin_y);
}

void DeviceMeshPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> DeviceMeshPane::commit_context() {
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, devices_sync_preference_pane);
}

std::optional<kavo_actions::ControlInvocation> DeviceMeshPane::take_control_invocation() {
  auto invocation = PaneFrame::take_control_invocation();
  if (invocation) {
    // The control shows what it asked for until the request is taken; a
    // request refused before it reaches the pane must not leave it there.
    request_rebuild();
  }
  return invocation;
}

std::optional<kavo_ui::Instant> DeviceMeshPane::next_wake_deadline() const {
  if (apply_command || pairing() || admin_command) {
    return last_sync.after(command_poll_interval);
  }
  if (relay_config.role == kavo_relay::DeviceRole::interactive) {
    return std::nullopt;
  }
  return refresh_deadline;
}

std::string DeviceMeshPane::availability(const std::string& node) const {
  if (auto status = peer_status.find(node); status != peer_status.end()) {
    return status->second;
  }
  if (auto seen = peer_last_seen.find(node); seen != peer_last_seen.end()) {
    return offline_since_text(seen->second);
  }
  return std::string(home_peer_text::checking);
}

void DeviceMeshPane::finish_operation(OperationId record, std::optional<std::string> error) const {
  finish_request(record,
                 error ? OperationResult(std::unexpected(std::move(*error)))
                       : OperationResult(std::string(device_mesh_saved_message)));
}

std::unique_ptr<kavo_ui::Widget> make_device_mesh_pane(const PaneCells& cells) {
  return kavo_ui::boxed(DeviceMeshPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
