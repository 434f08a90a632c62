/*
 * Builds the pane's state from disk, then joins it to the steps the window still runs for this
 * section. The order is fixed by make_device_mesh_pane: construct, hand over the request cell,
 * attach the held operations, and only then take over what runs. From there take_ended_steps moves
 * each finished step out of its member and hands it to the method that shows its end. While an
 * apply, a pairing or an administration step runs, the wake deadline keeps the pane polling for
 * that end.
 */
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

// The handle of a step that ended, taken out of its place once.
template <class Change, class Result>
std::optional<HeldHandle<Change, Result>> take_ended(std::optional<HeldHandle<Change, Result>>& held) {
  if (!held || !held->ended()) {
    return std::nullopt;
  }
  // The place is emptied before the caller shows the end, so one end is not shown twice. A step
  // still running stays where it is.
  return std::exchange(held, std::nullopt);
}

// The one step of its kind the window still runs for the section.
template <class Change, class Result>
std::optional<HeldHandle<Change, Result>> running_step(const HeldOperations& operations) {
  auto running = operations.running_of<Change, Result>(SettingsSection(SettingsSection::devices_sync).id());
  if (running.empty()) {
    return std::nullopt;
  }
  return std::move(running.back());
}

} // namespace

DeviceMeshPane::DeviceMeshPane() {
  // Must come first: the health and the workspaces below are worked out from the configuration it
  // fills in.
  status_line = read_configuration();
  // The qualifier is needed because the member of the same name hides the function inside the
  // class.
  relay_health = panes::relay_health(relay_config, std::chrono::system_clock::now());
  workspaces = load_workspace_entries(relay_config);
  const auto root = identity_root();
  // Without an identity root the pane still opens, with no home peers here and no last-seen times
  // below.
  home_peers = root ? load_home_peers(*root) : std::vector<HomePeerRegistration>();
  paired_server_count = home_peers.size();
  // Only marks the read as wanted; take_trusted_read sees the flag and starts it on a worker.
  trusted.loading = true;
  settings_path = settings_store::settings_path();
  continuity = load_continuity_privacy(settings_path);
  provenance_path = settings_store::roaming_provenance::path();
  roaming = load_roaming_provenance(provenance_path);
  peer_last_seen = root ? load_home_peer_health(*root) : PeerLastSeen();
}

// Returns a reference to the pane itself, not a new one, so on a temporary the chain must be used
// up within the same expression.
DeviceMeshPane&& DeviceMeshPane::with_requests(DeviceLocalRequestCell cell) && {
  // The controls stay on the window's document: only the requests come here.
  request_cell = std::move(cell);
  return std::move(*this);
}

DeviceMeshPane&& DeviceMeshPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  // Looks through the window's held operations, so the records have to be attached before it.
  take_over_running();
  return std::move(*this);
}

// Returns the status line and sets the configuration on every path, falling back to the default
// one. A missing file is an ordinary state and leaves config_error empty; any other failure fills
// it.
std::string DeviceMeshPane::read_configuration() {
  auto loaded = kavo_relay::RelayConfig::load(relay_config_file);
  config_error.reset();
  if (loaded) {
    relay_config = std::move(*loaded);
    return std::string(loaded_text);
  }
  relay_config = kavo_relay::RelayConfig::default_config();
  if (loaded.error().kind == kavo_relay::ConfigError::Kind::not_found) {
    return std::string(not_configured_text);
  }
  config_error = loaded.error().display();
  return std::string(unreadable_config_prefix) + *config_error;
}

// The page before went while the window ran these: this page shows them
// running, then their end.
void DeviceMeshPane::take_over_running() {
  const auto owner = SettingsSection(SettingsSection::devices_sync).id();
  held_continuity = operations->running_of<HeldContinuity, ContinuityApplied>(owner);
  held_applies = operations->running_of<RelayChange, AppliedLine>(owner);
  // The last held change wins over what was just read from disk, which may not have it yet. With
  // changes A and then B waiting, the page shows B.
  if (!held_applies.empty()) {
    // The changes still to be saved show, and the next one follows them.
    const RelayChange& latest = held_applies.back().change();
    relay_config = latest.config;
    relay_health = panes::relay_health(relay_config, std::chrono::system_clock::now());
    workspaces = load_workspace_entries(relay_config);
    // Sharing the earlier page's applies keeps one order across pages; a fresh object would let a
    // new change run without waiting for the held ones.
    applies = latest.applies;
    apply_card = latest.card;
    status_line = std::string(apply_saving_text);
  } else if (!held_continuity.empty()) {
    // Reached only when no relay change is held; otherwise that change has already supplied the
    // applies and the card.
    applies = held_continuity.back().change().applies;
    apply_card = MeshCard::continuity;
    status_line = std::string(apply_saving_text);
  }
  // Comes after the applies, so a running pairing step's text replaces "Saving changes…" in the
  // status line. A discovery has no candidate, which leaves the pane's candidate empty too.
  if ((pairing_step = running_step<PairingStep, PairingAnswer>(*operations))) {
    const PairingStep& step = pairing_step->change();
    pairing_personal = step.personal;
    pair_candidate = step.candidate;
    status_line = step.candidate
                      ? approving_text(*step.candidate)
                      : std::string(step.personal ? pairing_text::looking_personal : pairing_text::looking_server);
    pairing_line = status_line;
  }
  if ((admin_step = running_step<AdminStep, AdminEnd>(*operations))) {
    // availability looks here first, so the peer shows as connecting rather than with its
    // last-seen time.
    peer_status[admin_step->change().node] = std::string(home_peer_text::connecting);
  }
  revocation_step = running_step<Revocation, RevocationEnd>(*operations);
}

void DeviceMeshPane::take_ended_steps() {
  take_held_applies();
  std::erase_if(held_continuity, [this](const auto& change) {
    if (change.ended()) {
      show_continuity_end(change);
    }
    return change.ended();
  });
  if (auto ended = take_ended(pairing_step)) {
    show_pairing_end(*ended);
  }
  if (auto ended = take_ended(admin_step)) {
    show_admin_end(*ended);
  }
  if (auto ended = take_ended(revocation_step)) {
    show_revocation_end(*ended);
  }
}

void DeviceMeshPane::apply_layout(const kavo_ui::LayoutTree& tree,
                                  kavo_ui::NodeId node,
                                  double origin_x,
                                  double origin_y) {
  // A node without a layout gets a rectangle with both corners at the origin, so for 40, 60 it is
  // 40, 60, 40, 60 and takes up no room.
  if (!tree.layout(node)) {
    place_at(kavo_ui::Rect{origin_x, origin_y, origin_x, origin_y});
  }
  PaneFrame::apply_layout(tree, node, origin_x, origin_y);
}

void DeviceMeshPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  // Only an event that became handled during this call counts; one handled earlier asks for no
  // commit from this pane.
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> DeviceMeshPane::commit_context() {
  // Reading the flag clears it, so one handled event yields one commit. The page is asked only
  // when the flag was not set, and no page means nothing is pending.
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
  // Tested before the role, so an interactive device also wakes while something runs: a sync at
  // time t is followed by a wake at t + 100 ms. With nothing running, that role has no timed wake
  // and the others wait for the refresh deadline.
  if (applying() || pairing() || administering()) {
    return last_sync.after(command_poll_interval);
  }
  if (relay_config.role == kavo_relay::DeviceRole::interactive) {
    return std::nullopt;
  }
  return refresh_deadline;
}

std::string DeviceMeshPane::availability(const std::string& node) const {
  // A status in peer_status wins over the last-seen time from disk; a peer with neither is still
  // being checked.
  if (auto status = peer_status.find(node); status != peer_status.end()) {
    return status->second;
  }
  if (auto seen = peer_last_seen.find(node); seen != peer_last_seen.end()) {
    return offline_since_text(seen->second);
  }
  return std::string(home_peer_text::checking);
}

std::unique_ptr<kavo_ui::Widget> make_device_mesh_pane(const PaneCells& cells) {
  return kavo_ui::boxed(DeviceMeshPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
