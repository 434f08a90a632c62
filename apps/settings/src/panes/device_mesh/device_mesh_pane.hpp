#pragma once
// The Devices & Sync pane: this device's role in the user's device mesh, the
// workspaces it keeps and how much of them, and the relay services it offers.
//
// It also keeps this device's Continuity choices in the settings store and
// shows the last roaming-settings decision published on this device.
//
// Its changes arrive as device-mesh operations in the application core's
// request cell and edit the relay configuration in memory; the window holds
// the privileged configuration apply that carries each one to the system,
// and the pairing, administration and revocation steps the person starts,
// so a page that goes changes nothing about how they end and the next page
// of the section shows them running, then their result. The pane works on
// the document the frame passes to `sync`.

#include "cells/settings_cells.hpp"
#include "pane_lists/list_orders.hpp"
#include "panes/device_mesh/continuity_privacy.hpp"
#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_pairing.hpp"
#include "panes/device_mesh/home_peers.hpp"
#include "panes/device_mesh/mesh_commands.hpp"
#include "panes/device_mesh/relay_health.hpp"
#include "panes/device_mesh/roaming_card.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"
#include "panes/frame/pane_frame.hpp"
#include "workers/held_operations.hpp"
#include "workers/pending_answer.hpp"

#include <kavo_relay/relay_config.hpp>
#include <kavo_ui/instant.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view relay_config_file = "/etc/kavo/relay.toml";
inline constexpr std::string_view device_mesh_saved_message = "Device & Sync settings saved on this device";
inline constexpr std::string_view unreadable_config_prefix = "Configuration could not be read: ";

// The cards whose controls start the configuration apply: its line shows
// in the card of the control that started it.
enum class MeshCard { continue_across, continuity, availability, workspaces, services };

// The card of the control a request stands for.
MeshCard card_of(const DeviceMeshOperation& operation);

// A change of the relay configuration the window holds: the apply that
// carries it.
struct RelayChange {
  std::shared_ptr<MeshApplies> applies;
  // The configuration as the change left it: a new page shows it while the
  // change runs.
  kavo_relay::RelayConfig config;
  MeshCard card = MeshCard::continue_across;
};

// A Continuity change the window holds: its write, the apply that follows
// it, and its answer. An apply that fails takes the switch back.
struct HeldContinuity {
  std::optional<std::filesystem::path> settings_path;
  // None: the master switch.
  std::optional<ContinuityCapability> capability;
  bool enabled = false;
  // The switch as stored before the change: what a failed apply puts back.
  bool before = false;
  AuditEntry entry;
  std::shared_ptr<MeshApplies> applies;
};
// The apply's "Not saved: …" line; none when it ended well or none ran.
using ContinuityApplied = AppliedLine;

class DeviceMeshPane final : public PaneFrame {
public:
  // Loads the relay configuration and the workspaces this device knows.
  DeviceMeshPane();

  DeviceMeshPane&& with_requests(DeviceLocalRequestCell cell) &&;
  // Takes over the changes and steps of the section the window still holds.
  DeviceMeshPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::string_view type_name() const override { return "DeviceMeshPane"; }
  std::optional<kavo_ui::Instant> next_wake_deadline() const override;
  // A picture of the page waits for the trusted devices.
  bool needs_idle_sync() const override { return trusted.loading || trusted.revoking.has_value(); }
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;

  // Recomputes the relay health, reloads a roaming provenance that changed
  // and sets the next refresh.
  void refresh_status(kavo_ui::Instant now);

  // What the page shows, for tests.
  const kavo_relay::RelayConfig& configuration() const { return relay_config; }
  const std::vector<WorkspaceEntry>& known_workspaces() const { return workspaces; }
  RelayHealth health() const { return relay_health; }
  const ContinuityPrivacy& continuity_record() const { return continuity; }
  // An apply runs: of a change of the configuration, or one that follows a
  // Continuity change.
  bool applying() const {
    const auto running = [](const auto& change) { return !change.ended(); };
    return std::ranges::any_of(held_applies, running) || std::ranges::any_of(held_continuity, running);
  }
  const TrustedDevices& trusted_devices() const { return trusted; }
  bool pairing() const { return pairing_step.has_value(); }
  bool administering() const { return admin_step.has_value(); }
  const std::optional<PairCandidate>& candidate() const { return pair_candidate; }
  const std::vector<HomePeerRegistration>& paired_home_peers() const { return home_peers; }
  std::size_t paired_servers() const { return paired_server_count; }
  // What a home server's card says of its availability.
  std::string availability(const std::string& node) const;

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;
  // The confirmations the page shows: a revocation, a home server's removal,
  // a found device's approval. Escape or a click elsewhere closes them.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;
  void drop_candidate();

  // Reads the device's relay configuration; the line that says how it
  // stands.
  std::string read_configuration();
  // The steps of the section the window still holds when the page is built.
  void take_over_running();
  // Each held step that ended shows its end, once.
  void take_ended_steps();

  // The trusted devices are read on a worker from the first sync: the first
  // read of a fresh profile writes the default identity.
  void take_trusted_read(kavo_ui::StateDocument& document);
  // The presses of the trusted devices' buttons; a confirmed revocation is
  // handed to the window, which writes it on a worker.
  void take_revocation(kavo_ui::StateDocument& document);
  void show_revocation_end(const HeldHandle<Revocation, RevocationEnd>& ended);
  void take_request(kavo_ui::Instant now);
  // A "continuity." service: changes and saves the record, then applies.
  void take_continuity_request(std::string_view text, const device_mesh_operation::SetService& request);
  // Hands the change to the window once its record is queued.
  void hold_continuity_change(std::string_view text, HeldContinuity change, file_writer::Write write);
  void show_continuity_end(const HeldHandle<HeldContinuity, ContinuityApplied>& ended);
  std::vector<StoredValue> values_as_stored() override;
  void show_save_failure(const std::string& line) override;
  // The request's change of the relay configuration; the failure text.
  std::optional<std::string> change_configuration(const DeviceMeshOperation& operation, kavo_ui::Instant now);
  // Hands the apply of the whole configuration, as the request `text` left
  // it, to the window; a request whose apply cannot start ends at once.
  void hold_relay_change(std::string_view text);
  // The held applies that ended: their line in the card of their control.
  void take_held_applies();
  // A change that was not saved is no longer shown: once no apply runs, the
  // page shows the configuration as the device stores it.
  void show_stored_configuration();

  void take_pairing_presses(kavo_ui::StateDocument& document);
  // Pairing: a discovery, or the approval of the stored candidate.
  void start_pairing(bool personal);
  void start_discovery(bool personal);
  void start_approval();
  // Hands the step to the window; `command` is looked up first, so a
  // program that cannot be found is said at once.
  template <class Job> void hold_pairing(PairingStep step, const MeshCommand& command, Job job);
  void show_pairing_end(const HeldHandle<PairingStep, PairingAnswer>& ended);

  // Home servers: one administration command at a time.
  void run_relay_admin(const HomePeerRegistration& peer, std::string_view subcommand, std::optional<std::string> label);
  void run_admin(AdminStep step, const std::filesystem::path& root, std::vector<std::string> args);
  void show_admin_end(const HeldHandle<AdminStep, AdminEnd>& ended);
  void take_home_peer_presses(kavo_ui::StateDocument& document);
  // The retry of pending removals, else the next server's status.
  void check_home_peers();

  kavo_relay::RelayConfig relay_config;
  // Why the configuration could not be read (not its absence): nothing is
  // applied then, so the device's real configuration is never overwritten
  // by the default.
  std::optional<std::string> config_error;
  std::vector<WorkspaceEntry> workspaces;
  // The certified devices of the active identity, with the revocations
  // waiting for their confirmation.
  TrustedDevices trusted;
  PendingAnswer<TrustedDevices> trusted_reading;
  ContinuityPrivacy continuity;
  std::optional<std::filesystem::path> settings_path;
  std::optional<std::string> continuity_error;
  RoamingState roaming;
  std::optional<std::filesystem::path> provenance_path;
  RelayHealth relay_health = RelayHealth::offline;
  // The applies of this page and of the pages of the section before it.
  std::shared_ptr<MeshApplies> applies = std::make_shared<MeshApplies>();
  // What the window holds for the page, running; each shows its end once.
  std::vector<HeldHandle<RelayChange, AppliedLine>> held_applies;
  std::vector<HeldHandle<HeldContinuity, ContinuityApplied>> held_continuity;
  std::optional<HeldHandle<PairingStep, PairingAnswer>> pairing_step;
  std::optional<HeldHandle<AdminStep, AdminEnd>> admin_step;
  std::optional<HeldHandle<Revocation, RevocationEnd>> revocation_step;
  // An apply failed since one last ran alone: the page shows the stored
  // configuration once none runs.
  bool apply_failed = false;
  // The card of the control whose change the apply's line speaks of.
  MeshCard apply_card = MeshCard::continue_across;
  std::vector<HomePeerRegistration> home_peers;
  std::size_t paired_server_count = 0;
  bool pairing_personal = false;
  std::optional<PairCandidate> pair_candidate;
  // The line the last pairing step set: the home-server card shows it too.
  std::optional<std::string> pairing_line;
  std::map<std::string, std::string> peer_status;
  PeerLastSeen peer_last_seen;
  std::set<std::string> remove_pending;
  std::size_t status_cursor = 0;
  // The refresh runs on the frame's clock from the first sync.
  std::optional<kavo_ui::Instant> refresh_deadline;
  kavo_ui::Instant last_sync{};
  bool commit_pending = false;
};

} // namespace settings::panes
