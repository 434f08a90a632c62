#pragma once
// The Network pane: Wi-Fi, the wired adapter, connection profiles, VPN,
// airplane mode, the hotspot and mobile broadband. Live state is read from
// the device's network services when the pane is built and on Refresh; the
// controls record into the pane's document and the handlers in `sync` carry
// the changes out. The Wi-Fi and wired switches act only for the operation
// the runner is running; airplane mode, the hotspot, mobile broadband, VPN,
// refresh and diagnostics act on any recorded change.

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
// apart by type: a network may be called anything, "SIM" included.
enum class NetworkJobKind : std::uint8_t { saved_wifi_profile, mobile_profile, sim, enterprise_wifi };
struct WifiJoinJob {
  std::string ssid;
};
using NetworkJob = std::variant<WifiJoinJob, NetworkJobKind>;

// The words messages name a job by: the SSID, or the kind's label below.
std::string job_subject(const NetworkJob& job);

// The cards whose controls' outcomes the page tells, each in its own card.
enum class NetworkCard : std::uint8_t { internet, wifi, enterprise, wired, profiles, diagnostics, hotspot, mobile };

// The card of the controls that start the job.
NetworkCard card_of(const NetworkJob& job);

// What every network worker sends back: its job and the outcome.
struct NetworkJobResult {
  NetworkJob job;
  NetworkJobOutcome outcome;
};

// What a worker that threw or never started reports for its job.
std::function<NetworkJobResult(WorkerFault)> failed_job_result(NetworkJob job);

// The labels of the fixed kinds in messages.
namespace job_label {
inline constexpr std::string_view saved_wifi_profile = "saved Wi-Fi profile";
inline constexpr std::string_view mobile_profile = "mobile profile";
inline constexpr std::string_view sim = "SIM";
inline constexpr std::string_view enterprise_wifi = "enterprise Wi-Fi";
} // namespace job_label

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

// A power switch being changed on a worker, held by the window so that an
// agent's switch is answered even when the page goes: the position it goes
// to.
struct SwitchChange {
  bool enabled = false;
  HeldAnswer<SwitchAnswer> answer;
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

// A reading of the live state on a worker; `report` when it answers the
// Refresh operation.
struct PendingReading {
  bool report = false;
  channel::Receiver<NetworkReading> answer;
};

using DiagnosticsAnswer = std::expected<os_actions::network::ConnectionDiagnostics, std::string>;

// A device change a worker carries out: done, or why not.
using ChangeAnswer = std::expected<void, std::string>;

struct NetworkFields;

// What a change's answer may touch: the pane's fields, its status line and
// its document; `read_live` asks for the live state to be read again.
struct ChangeTarget {
  NetworkFields& pane;
  std::optional<std::string>& status_line;
  kavo_ui::StateDocument& document;
  bool& read_live;

  // The status line becomes `line`, shown in `card`.
  void say(NetworkCard card, std::string line);
};
using TakeChange = std::move_only_function<void(ChangeTarget, ChangeAnswer)>;

// A change running on a worker, by the key of the control that asked for
// it; `take` carries its answer into the pane.
struct PendingChange {
  channel::Receiver<ChangeAnswer> answer;
  TakeChange take;
};

// What the pane knows of the device and of its open rows, which its page
// shows. Only the pane and its view read it.
struct NetworkFields {
  explicit NetworkFields(std::pair<channel::Sender<NetworkJobResult>, channel::Receiver<NetworkJobResult>> channel)
      : job_results_tx(std::move(channel.first)), job_results_rx(std::move(channel.second)) {}

  channel::Sender<NetworkJobResult> job_results_tx;
  channel::Receiver<NetworkJobResult> job_results_rx;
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
  std::vector<std::string> pending_joins;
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
  // The power switches a worker is changing: each one's answer, by switch.
  std::array<std::optional<SwitchChange>, power_switch_count> switch_changes;
  // The reading of the live state that runs, and whether another one is
  // wanted after it.
  std::optional<PendingReading> reading;
  bool read_again = false;
  std::optional<channel::Receiver<DiagnosticsAnswer>> diagnosing;
  // The other changes workers carry out, by their control's key.
  std::map<std::string, PendingChange> pending_changes;
  // The card whose controls the status line speaks of.
  NetworkCard line_card = NetworkCard::wifi;
};

inline void ChangeTarget::say(NetworkCard card, std::string line) {
  pane.line_card = card;
  status_line = std::move(line);
}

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
  NetworkPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "NetworkPane"; }

  // The test seam: the channel the pane's workers answer on, for outcomes
  // that no fixture device gives.
  channel::Sender<NetworkJobResult> job_results() const { return job_results_tx; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  bool is_current_operation(const NetworkOperation& operation) const;
  // The status line becomes `line`, shown in `card`.
  void say(NetworkCard card, std::string line);
  // The status line when it speaks of `card`'s controls.
  std::optional<std::string> line_in(NetworkCard card) const;
  void finish_operation(const NetworkOperation& operation, OperationResult outcome) const;

  // Handlers, each on the document's root map.
  void set_switches(kavo_ui::StateDocument& document);
  // Takes the radios that airplane mode switched with it.
  void follow_airplane_mode(kavo_ui::StateDocument& document, AirplaneFollowUp read);
  void refresh(kavo_ui::StateDocument& document);
  // Reads the live state on a worker; `report` answers the Refresh
  // operation with it.
  void start_reading(bool report);
  void drain_reading(kavo_ui::StateDocument& document);
  void take_reading(kavo_ui::StateDocument& document, NetworkReading read, bool report);
  void run_diagnostics(kavo_ui::StateDocument& document);
  void drain_diagnostics();
  // Runs `job` on a worker for the control at `key`; `take` carries the
  // answer into the pane. False when one already runs for that control.
  bool
  start_change(std::string key, std::string_view name, std::move_only_function<ChangeAnswer()> job, TakeChange take);
  void drain_changes(kavo_ui::StateDocument& document);
  void set_expanded(kavo_ui::StateDocument& document, std::optional<std::string> ssid);
  void handle_job_result(kavo_ui::StateDocument& document, NetworkJobResult result);
  // Starts one join on a worker, unless one for the SSID is already running.
  void start_wifi_join(const std::string& ssid,
                       std::uint8_t security,
                       std::optional<secrets::SecretText> password,
                       bool use_sealed);

  // The request taken in this sync: a switch already in its state answers it.
  std::optional<NetworkOperation> taken_request;
  void finish_if_taken(const NetworkOperation& operation, OperationResult outcome) const;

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
  void drain_job_results(kavo_ui::StateDocument& document);
  void drain_switch_answers(kavo_ui::StateDocument& document);
  void take_switch_answer(kavo_ui::StateDocument& document, PowerSwitch which, bool enabled, SwitchAnswer answer);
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

} // namespace settings::panes
