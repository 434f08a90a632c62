// The Network pane's state: construction from the live network state, the
// builder steps, Refresh, the open Wi-Fi row, and the wiping of every
// password buffer when the pane goes.

#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"

#include "actions/state_values.hpp"

#include "operations/operation_text.hpp"
#include "panes/network/network_keys.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <utility>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

using network_keys::ethernet_kind;
using network_keys::wifi_kind;
constexpr std::string_view default_hotspot_name = "Kavo Hotspot";
constexpr std::string_view default_hotspot_band = "Automatic";

template <class T> T value_or(std::expected<T, std::string> read, T fallback) {
  return read ? std::move(*read) : std::move(fallback);
}

std::optional<std::string> first_of_kind(const std::vector<net::SavedProfile>& profiles, std::string_view kind) {
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.kind == kind; });
  return found == profiles.end() ? std::nullopt : std::optional(found->uuid);
}

// The chosen profile while a profile of the kind still has its uuid, else the
// first one of the kind.
std::optional<std::string> kept_or_first(const std::optional<std::string>& chosen,
                                         const std::vector<net::SavedProfile>& profiles,
                                         std::string_view kind) {
  if (chosen && std::any_of(profiles.begin(), profiles.end(), [&](const auto& p) { return p.uuid == *chosen; })) {
    return chosen;
  }
  return first_of_kind(profiles, kind);
}

std::vector<VpnRow> read_vpn_rows() {
  std::vector<VpnRow> rows;
  for (auto& connection : value_or(net::list_vpn_connections(), {})) {
    rows.push_back(VpnRow{std::move(connection.name), connection.active});
  }
  return rows;
}

void wipe(const SecretBuffer& buffer) {
  if (buffer) {
    buffer->clear();
  }
}

} // namespace

std::string job_subject(const NetworkJob& job) {
  if (const auto* join = std::get_if<WifiJoinJob>(&job)) {
    return join->ssid;
  }
  switch (std::get<NetworkJobKind>(job)) {
  case NetworkJobKind::saved_wifi_profile:
    return std::string(job_label::saved_wifi_profile);
  case NetworkJobKind::mobile_profile:
    return std::string(job_label::mobile_profile);
  case NetworkJobKind::sim:
    return std::string(job_label::sim);
  case NetworkJobKind::enterprise_wifi:
    break;
  }
  return std::string(job_label::enterprise_wifi);
}

NetworkPane::NetworkPane() : NetworkFields(channel::make_channel<NetworkJobResult>()) {
  list_wifi_networks =
      std::make_shared<const std::function<std::expected<std::vector<net::WifiNetwork>, std::string>()>>(
          [] { return net::list_wifi_networks(); });
  wifi_networks = value_or(net::list_wifi_networks(), {});
  wifi_enabled = value_or(net::get_wifi(), true);
  wifi_applied = wifi_enabled;
  wired = value_or(net::get_wired(), net::WiredState{});
  radio = value_or(net::get_radio_state(), net::RadioState{});
  connectivity = value_or(net::get_connectivity(), net::Connectivity{0});
  read_profiles();
  wifi_profile = first_of_kind(saved_profiles, wifi_kind);
  wired_profile = first_of_kind(saved_profiles, ethernet_kind);
  list_vpn_connections = std::make_shared<const std::function<std::vector<VpnRow>()>>(read_vpn_rows);
  vpn_connections = (*list_vpn_connections)();
  dispatcher = os_actions::real_dispatcher();
  mobile_sims = value_or(os_actions::modem::list_mobile_sims(), {});
  open_tool = std::make_shared<
      const std::function<std::expected<void, std::string>(const os_actions::tool_intent::ToolIntent&)>>(
      [](const os_actions::tool_intent::ToolIntent& intent) { return os_actions::tool_intent::open_tool(intent); });
  wifi_continuity = std::make_shared<const WifiContinuity>([](const os_actions::wifi_continuity::Request& request) {
    return os_actions::wifi_continuity::wifi_continuity_command(request);
  });
  hotspot_password = std::make_shared<kavo_ui::TextBuffer>();
  hotspot_name = default_hotspot_name;
  hotspot_band = default_hotspot_band;
  hotspot_clients = value_or(net::list_hotspot_clients(), {});
  mobile_pin = std::make_shared<kavo_ui::TextBuffer>();
  enterprise_password = std::make_shared<kavo_ui::TextBuffer>();
}

NetworkPane::NetworkPane(WifiContinuity continuity) : NetworkPane() {
  wifi_continuity = std::make_shared<const WifiContinuity>(std::move(continuity));
}

NetworkPane::~NetworkPane() {
  for (const auto& buffer : {hotspot_password, mobile_pin, enterprise_password}) {
    wipe(buffer);
  }
  for (const auto& [name, buffer] : secret_buffers) {
    wipe(buffer);
  }
}

NetworkPane&& NetworkPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

NetworkPane&& NetworkPane::with_status(OperationStatusCell cell) && {
  attach_status(std::move(cell));
  return std::move(*this);
}

bool NetworkPane::is_current_operation(const NetworkOperation& operation) const {
  return PaneFrame::is_current_operation(encode_network_operation(network_operation::kind, operation));
}

void NetworkPane::finish_operation(const NetworkOperation& operation, OperationResult outcome) const {
  PaneFrame::finish_operation(encode_network_operation(network_operation::kind, operation), std::move(outcome));
}

void NetworkPane::read_profiles() {
  saved_profiles = value_or(net::list_saved_network_profiles(), {});
  rebuild_profile_settings();
}

void NetworkPane::rebuild_profile_settings() {
  profile_settings.clear();
  for (const auto& profile : saved_profiles) {
    if (auto settings = net::connection_profile_settings(profile.uuid)) {
      profile_settings.emplace(profile.uuid, std::move(*settings));
    }
  }
}

// A refresh writes what it read under the switches' keys, so the ungated
// handlers see no edit and leave a change made elsewhere alone.
void NetworkPane::write_autoconnect_keys(StateDocument& document) const {
  for (const auto& profile : saved_profiles) {
    put_state(document, network_keys::profile("autoconnect", profile.uuid), profile.autoconnect);
  }
}

void NetworkPane::refresh(StateDocument& document) {
  if (!state_doc_bool(document, ObjId::root(), network_keys::refresh)) {
    return;
  }
  put_state(document, network_keys::refresh, false);
  if (auto networks = (*list_wifi_networks)()) {
    wifi_networks = std::move(*networks);
    finish_operation(network_operation::Refresh{}, "Network list refreshed.");
  } else {
    logging::warn(
        network_keys::log_module, "rescan failed", {{"op", "list_wifi_networks"}, {"error", networks.error()}});
    finish_operation(network_operation::Refresh{},
                     std::unexpected("Could not refresh network list: " + networks.error()));
  }
  if (auto live = net::get_wired()) {
    wired = std::move(*live);
    put_state(document, network_keys::wired_enabled, wired.enabled);
  }
  if (auto live = net::get_radio_state()) {
    radio = *live;
    put_state(document, network_keys::airplane_mode, radio.airplane_mode);
    put_state(document, network_keys::hotspot, radio.hotspot);
    put_state(document, network_keys::mobile_broadband, radio.mobile_broadband);
  }
  hotspot_clients = value_or(net::list_hotspot_clients(), {});
  connectivity = value_or(net::get_connectivity(), net::Connectivity{0});
  read_profiles();
  write_autoconnect_keys(document);
  wifi_profile = kept_or_first(wifi_profile, saved_profiles, wifi_kind);
  wired_profile = kept_or_first(wired_profile, saved_profiles, ethernet_kind);
  vpn_connections = (*list_vpn_connections)();
  for (const auto& row : vpn_connections) {
    put_state(document, network_keys::vpn(row.name), row.active);
  }
  request_rebuild();
}

void NetworkPane::set_expanded(StateDocument& document, std::optional<std::string> ssid) {
  if (expanded_network == ssid) {
    return;
  }
  put_state(document, network_keys::expanded, ssid.value_or(""));
  if (ssid && !secret_buffers.contains(*ssid)) {
    secret_buffers.emplace(*ssid, std::make_shared<kavo_ui::TextBuffer>());
  }
  if (expanded_network) {
    if (auto previous = secret_buffers.find(*expanded_network); previous != secret_buffers.end()) {
      wipe(previous->second);
      secret_buffers.erase(previous);
    }
  }
  expanded_network = std::move(ssid);
  request_rebuild();
}

std::vector<const net::SavedProfile*> profiles_of_kind(const std::vector<net::SavedProfile>& profiles,
                                                       std::string_view kind) {
  std::vector<const net::SavedProfile*> of_kind;
  for (const auto& profile : profiles) {
    if (profile.kind == kind) {
      of_kind.push_back(&profile);
    }
  }
  return of_kind;
}

const net::SavedProfile* edited_profile(const std::vector<const net::SavedProfile*>& profiles,
                                        const std::optional<std::string>& chosen) {
  auto found =
      std::find_if(profiles.begin(), profiles.end(), [&](const auto* profile) { return profile->uuid == chosen; });
  if (found != profiles.end()) {
    return *found;
  }
  return profiles.empty() ? nullptr : profiles.front();
}

} // namespace settings::panes
