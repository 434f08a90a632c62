#pragma once
// The Network pane: Wi-Fi, the wired adapter, connection profiles, VPN,
// airplane mode, the hotspot and mobile broadband. Live state is read from
// the device's network services when the pane is built and on Refresh; the
// controls record into the pane's document and the handlers in `sync` carry
// the changes out. The Wi-Fi and wired switches act only for the operation
// the runner is running; airplane mode, the hotspot, mobile broadband, VPN,
// refresh and diagnostics act on any recorded change. Whatever reaches the
// device runs on a worker that the window holds, so it ends the same
// whatever becomes of the page.

#include "operations/network_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "rows/secret_field.hpp"
#include "workers/held_operations.hpp"

#include <channel/channel.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <os_actions/dispatcher.hpp>
#include <os_actions/modem.hpp>
#include <os_actions/network.hpp>
#include <os_actions/tool_intent.hpp>
#include <os_actions/wifi_continuity.hpp>
#include <secrets/secret_text.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace settings::panes {

namespace network_job {
struct Failed {
  std::string error;
};
struct Connected {
  std::optional<std::string> detail;
};
struct PasswordNeeded {
  std::optional<std::string> reason;
};
struct Sealed {
  std::string name;
};
struct Message {
  std::string text;
};
} // namespace network_job

// How a network worker's job ended.
using NetworkJobOutcome = std::variant<network_job::Failed,
                                       network_job::Connected,
                                       network_job::PasswordNeeded,
                                       network_job::Sealed,
                                       network_job::Message>;

// The pane's jobs other than joins, which the network's SSID names. Kept
// apart by type: a network may be called anything, "SIM" included. In the
// order of `job_work`'s labels.
enum class NetworkJobKind : std::uint8_t { saved_wifi_profile, mobile_profile, sim, enterprise_wifi };
struct WifiJoinJob {
  std::string ssid;
};
using NetworkJob = std::variant<WifiJoinJob, NetworkJobKind>;

// The cards whose controls' outcomes the page tells, each in its own card.
enum class NetworkCard : std::uint8_t { internet, wifi, enterprise, wired, profiles, diagnostics, hotspot, mobile };

// The answer of the CA certificate chooser: a path, cancelled, or an error.
namespace ca_choice {
struct Chosen {
  std::string path;
};
struct Cancelled {};
struct Error {
  std::string text;
};
} // namespace ca_choice
using CaChooserMessage = std::variant<ca_choice::Chosen, ca_choice::Cancelled, ca_choice::Error>;

struct VpnRow {
  std::string name;
  bool active = false;
};

// Seals passwords, looks them up and shares profiles; called on workers.
using WifiContinuity = std::function<std::expected<os_actions::wifi_continuity::Reply, std::string>(
    const os_actions::wifi_continuity::Request&)>;

// The power switches, in the order `set_switches` walks them: the radios,
// then Wi-Fi and wired networking.
enum class PowerSwitch : std::uint8_t { airplane_mode, hotspot, mobile_broadband, wifi, wired };
inline constexpr std::size_t power_switch_count = 5;

// The state key of the switch's control.
std::string_view switch_key(PowerSwitch which);

// What airplane mode switched with it, read after the switch; what could
// not be read stays as the pane knew it.
struct AirplaneFollowUp {
  std::optional<bool> wifi;
  std::optional<std::vector<os_actions::network::WifiNetwork>> networks;
  std::optional<os_actions::network::RadioState> radio;
};

// A power switch's answer from its worker.
struct SwitchAnswer {
  os_actions::ActionResult done;
  std::optional<AirplaneFollowUp> follow;
};

// A power switch being changed on a worker: which, and the position it goes
// to.
struct PowerSwitchChange {
  PowerSwitch which = PowerSwitch::wifi;
  bool enabled = false;
};

// The live network state as a worker read it; what could not be read is
// none, and the pane keeps what it knew.
struct NetworkReading {
  std::expected<std::vector<os_actions::network::WifiNetwork>, std::string> networks;
  std::optional<os_actions::network::WiredState> wired;
  std::optional<os_actions::network::RadioState> radio;
  std::optional<std::vector<os_actions::network::HotspotClient>> hotspot_clients;
  std::optional<os_actions::network::Connectivity> connectivity;
  std::optional<std::vector<os_actions::network::SavedProfile>> profiles;
  std::map<std::string, os_actions::network::ProfileSettings> profile_settings;
  std::vector<VpnRow> vpn_connections;
};

// A reading of the live state: `asked` by Refresh (a press or a request),
// whose failure is told, or the page's own reading after a change.
struct NetworkRead {
  bool asked = false;
};

using DiagnosticsAnswer = std::expected<os_actions::network::ConnectionDiagnostics, std::string>;

// A run of the connection diagnostics.
struct NetworkDiagnosis {};

// A device change a worker carries out: done, or why not.
using ChangeAnswer = std::expected<void, std::string>;

struct NetworkFields;

// What the end of the person's work may touch besides its line: the pane's
// fields and its document; `read_live` asks for the live state to be read
// again.
struct ChangeTarget {
  NetworkFields& pane;
  kavo_ui::StateDocument& document;
  bool& read_live;
};

// Work a worker carries out for the person's control (a join, a profile,
// VPN or hotspot change, a form sent), held by the window: it ends the same
// whatever becomes of the page, a new page of the section shows it running
// and then its end, and a failure whose page has gone is told as a notice.
struct NetworkWork {
  // The key of the control that started it, which waits while it runs.
  std::string key = {};
  // The network a join joins: its row opens for a password, or closes.
  std::optional<std::string> joining = {};
  // The card whose line tells of it; none when only the log does.
  std::optional<NetworkCard> card = {};
  // The line while it runs; empty for none.
  std::string running = {};
  // The position its switch shows while it runs.
  std::optional<bool> wanted = {};
  // The answer of what the worker sent: the line its card shows.
  std::function<HeldOutcome(const NetworkJobOutcome&)> told = {};
  // What the page takes from the end besides the line; none for nothing.
  std::function<void(ChangeTarget, const NetworkJobOutcome&)> take = {};
};

// The work of a job started by the control at `key`, with its line while it
// runs.
NetworkWork job_work(const NetworkJob& job, std::string key, std::string running);
// The answer of a device change: `done` when it was made (empty: nothing to
// say), else `failed` followed by the error, which `logged` logs.
std::function<HeldOutcome(const NetworkJobOutcome&)>
change_told(std::string done, std::string failed, std::function<void(const std::string&)> logged = nullptr);

// The id of the section whose pages show the pane's work.
const std::string& network_owner();

using HeldSwitch = HeldHandle<PowerSwitchChange, SwitchAnswer>;
using HeldReading = HeldHandle<NetworkRead, NetworkReading>;
using HeldDiagnosis = HeldHandle<NetworkDiagnosis, DiagnosticsAnswer>;
using HeldWork = HeldHandle<NetworkWork, NetworkJobOutcome>;

// What the pane knows of the device and of its open rows, which its page
// shows. Only the pane and its view read it.
struct NetworkFields {
  std::optional<channel::Receiver<CaChooserMessage>> ca_chooser_rx;
  std::vector<os_actions::network::WifiNetwork> wifi_networks;
  bool wifi_enabled = true;
  bool wifi_applied = true;
  os_actions::network::WiredState wired;
  os_actions::network::RadioState radio;
  os_actions::network::Connectivity connectivity = 0;
  std::vector<os_actions::network::SavedProfile> saved_profiles;
  std::map<std::string, os_actions::network::ProfileSettings> profile_settings;
  std::optional<std::string> wifi_profile;
  std::optional<std::string> wired_profile;
  std::vector<VpnRow> vpn_connections;
  std::vector<os_actions::modem::MobileSim> mobile_sims;
  std::vector<os_actions::network::HotspotClient> hotspot_clients;
  std::string hotspot_name;
  std::string hotspot_band;
  SecretBuffer hotspot_password;
  // The password typed into each open network row, by SSID.
  std::map<std::string, SecretBuffer> secret_buffers;
  // The SIM's PIN and the enterprise password: fields of their own, never
  // shared with a network that has some name.
  SecretBuffer mobile_pin;
  SecretBuffer enterprise_password;
  std::optional<std::string> expanded_network;
  std::optional<os_actions::network::ConnectionDiagnostics> diagnostics;
  bool advanced_open = false;
  bool enterprise_open = false;
  bool hotspot_qr_shown = false;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher;
  using ListNetworks = std::function<std::expected<std::vector<os_actions::network::WifiNetwork>, std::string>()>;
  using ListVpns = std::function<std::vector<VpnRow>()>;
  std::shared_ptr<const ListNetworks> list_wifi_networks;
  std::shared_ptr<const ListVpns> list_vpn_connections;
  std::shared_ptr<const std::function<std::expected<void, std::string>(const os_actions::tool_intent::ToolIntent&)>>
      open_tool;
  std::shared_ptr<const WifiContinuity> wifi_continuity;
  // The work the window holds for the page, each kind in the order it
  // started: the power switches by switch, the readings of the live state
  // (and whether another one is wanted after them), the diagnostics runs and
  // the person's other work.
  std::array<std::optional<HeldSwitch>, power_switch_count> switch_changes;
  std::vector<HeldReading> readings;
  bool read_again = false;
  std::vector<HeldDiagnosis> diagnoses;
  std::vector<HeldWork> works;
  // The card whose controls the status line speaks of.
  NetworkCard line_card = NetworkCard::wifi;

  // Whether work started by the control at `key` runs.
  bool working_on(std::string_view key) const;
  // Whether a join of the network runs.
  bool joining(std::string_view ssid) const;
};

class NetworkPane final : public PaneFrame, private NetworkFields {
public:
  NetworkPane();
  // A pane whose workers seal, look up and share passwords through
  // `continuity`.
  explicit NetworkPane(WifiContinuity continuity);
  NetworkPane(NetworkPane&&) = default;
  NetworkPane& operator=(NetworkPane&&) = default;
  // Wipes every password buffer.
  ~NetworkPane() override;

  NetworkPane&& with_requests(DeviceLocalRequestCell cell) &&;
  // Also takes over the work a page of the section before it left running.
  NetworkPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "NetworkPane"; }

  // The test seam: a job that ends at once as its worker would, for
  // outcomes that no fixture device gives.
  void hand_over_job_end(const NetworkJob& job, NetworkJobOutcome outcome);

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  bool is_current_operation(const NetworkOperation& operation) const;
  // The status line becomes `line`, shown in `card`.
  void say(NetworkCard card, std::string line);
  // The status line when it speaks of `card`'s controls.
  std::optional<std::string> line_in(NetworkCard card) const;
  void finish_operation(const NetworkOperation& operation, OperationResult outcome) const;
  // The record a hand-over of the operation answers.
  OperationId answering(const NetworkOperation& operation) const;

  // Handlers, each on the document's root map.
  void set_switches(kavo_ui::StateDocument& document);
  // Takes the radios that airplane mode switched with it.
  void follow_airplane_mode(kavo_ui::StateDocument& document, AirplaneFollowUp read);
  void refresh(kavo_ui::StateDocument& document);
  // Reads the live state on a worker; `record` and `asked` as a Refresh
  // answers them.
  void start_reading(OperationId record, bool asked);
  void take_readings(kavo_ui::StateDocument& document);
  void take_reading(kavo_ui::StateDocument& document, NetworkReading read);
  void run_diagnostics(kavo_ui::StateDocument& document);
  void take_diagnoses();
  // Hands `work` over with the step that `start` starts; its line says it
  // runs.
  void hand_over(NetworkWork work, std::move_only_function<void(channel::Sender<NetworkJobOutcome>)> start);
  // The same with `job` on a worker named `thread`.
  void start_work(NetworkWork work, std::string_view thread, std::move_only_function<NetworkJobOutcome()> job);
  // The same for a device change whose worker answers done or why not;
  // nothing while one started by the same control runs.
  void start_change(NetworkWork work, std::string_view thread, std::move_only_function<ChangeAnswer()> job);
  void take_works(kavo_ui::StateDocument& document);
  void take_work_end(kavo_ui::StateDocument& document, const HeldWork& ended);
  void set_expanded(kavo_ui::StateDocument& document, std::optional<std::string> ssid);
  // Starts one join on a worker, unless one for the SSID is already running.
  void start_wifi_join(const std::string& ssid,
                       std::uint8_t security,
                       std::optional<secrets::SecretText> password,
                       bool use_sealed);

  void drain_ca_chooser(kavo_ui::StateDocument& document);
  // The hotspot form (the name, band and password) and its two buttons.
  void read_hotspot_form(const kavo_ui::StateDocument& document);
  void hotspot_form(kavo_ui::StateDocument& document);
  void apply_hotspot(kavo_ui::StateDocument& document);
  void create_mobile_profile(kavo_ui::StateDocument& document);
  void unlock_sim(kavo_ui::StateDocument& document);
  void toggle_enterprise_editor(kavo_ui::StateDocument& document);
  void connect_enterprise(kavo_ui::StateDocument& document);
  void choose_ca(kavo_ui::StateDocument& document);
  void take_switch_answers(kavo_ui::StateDocument& document);
  void take_switch_answer(kavo_ui::StateDocument& document, const HeldSwitch& ended);
  void start_switch(PowerSwitch which, bool enabled);
  void start_ipv4_apply(const os_actions::network::SavedProfile& profile, os_actions::network::Ipv4Settings request);
  void seed(kavo_ui::StateDocument& document);
  void take_request(kavo_ui::StateDocument& document);
  void write_autoconnect_keys(kavo_ui::StateDocument& document) const;
  void vpn_rows(kavo_ui::StateDocument& document);
  void open_vpn_app(kavo_ui::StateDocument& document);
  void open_captive_portal(kavo_ui::StateDocument& document);
  void follow_open_row(kavo_ui::StateDocument& document);
  void share_profiles(kavo_ui::StateDocument& document);
  void profile_switches(kavo_ui::StateDocument& document);
  void choose_profiles(kavo_ui::StateDocument& document);
  void apply_ipv4(kavo_ui::StateDocument& document);
  void toggle_advanced(kavo_ui::StateDocument& document);
  void apply_policy(kavo_ui::StateDocument& document);
  void connect_buttons(kavo_ui::StateDocument& document, const std::vector<os_actions::network::WifiNetwork>& networks);
  void join_buttons(kavo_ui::StateDocument& document, const std::vector<os_actions::network::WifiNetwork>& networks);
};

// The work that ended, taken out of `held` in the order it started;
// `in_order`: none before all work started earlier has ended.
template <class Handle, class Take> void take_ended(std::vector<Handle>& held, bool in_order, Take take) {
  std::vector<Handle> ended;
  for (auto next = held.begin(); next != held.end();) {
    if (next->ended()) {
      ended.push_back(std::move(*next));
      next = held.erase(next);
    } else if (in_order) {
      break;
    } else {
      ++next;
    }
  }
  for (const Handle& handle : ended) {
    take(handle);
  }
}

} // namespace settings::panes
