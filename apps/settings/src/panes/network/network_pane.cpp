// The Network pane's state: construction from the live network state, the
// builder steps, Refresh, the open Wi-Fi row, and the wiping of every
// password buffer when the pane goes.

#include "panes/network/network_pane.hpp"
#include "panes/network/make_network_pane.hpp"
#include "panes/network/network_view.hpp"

#include "actions/state_values.hpp"

#include "operations/operation_text.hpp"
#include "panes/network/network_keys.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
namespace keys = network_keys;

using network_keys::ethernet_kind;
using network_keys::wifi_kind;
// These two texts also stand in network_hotspot.cpp, where they serve an empty name and an
// unlisted band. Change them in both places, or the form starts with other values than the ones it
// falls back to.
constexpr std::string_view default_hotspot_name = "Kavo Hotspot";
constexpr std::string_view default_hotspot_band = "Automatic";

// Drops the error text, so it suits only readings whose failure needs no message.
template <class T> T value_or(std::expected<T, std::string> read, T fallback) {
  return read ? std::move(*read) : std::move(fallback);
}

// Turns a failed reading into none, which take_reading understands as "keep what the pane knew".
template <class T> std::optional<T> if_read(std::expected<T, std::string> read) {
  return read ? std::optional<T>(std::move(*read)) : std::nullopt;
}

// A reading that read nothing, for why.
NetworkReading unread(std::string why) {
  // Only `networks` carries the reason, because start_reading's settle step looks there for a
  // failure. The optional fields stay none, so the wired, radio, client, connectivity and profile
  // state isn't replaced.
  NetworkReading read;
  read.networks = std::unexpected(std::move(why));
  return read;
}

// Everything the page shows of the device, read in one go: when the pane is
// made, and on workers after that.
NetworkReading read_network(const NetworkFields::ListNetworks& list_networks,
                            const NetworkFields::ListVpns& list_vpns) {
  // Each part is read by itself, so one failure doesn't stop the others. The function takes its
  // list functions as arguments and uses no pane, which lets it run on a worker.
  NetworkReading read;
  read.networks = list_networks();
  read.wired = if_read(net::get_wired());
  read.radio = if_read(net::get_radio_state());
  read.hotspot_clients = if_read(net::list_hotspot_clients());
  read.connectivity = if_read(net::get_connectivity());
  read.profiles = if_read(net::list_saved_network_profiles());
  // Settings are asked for profile by profile; one whose settings can't be read stays in
  // `profiles` but gets no entry in the map, so a lookup by uuid may find nothing.
  for (const auto& profile : read.profiles.value_or(std::vector<net::SavedProfile>{})) {
    if (auto settings = net::connection_profile_settings(profile.uuid)) {
      read.profile_settings.emplace(profile.uuid, std::move(*settings));
    }
  }
  read.vpn_connections = list_vpns();
  return read;
}

// The order of the list decides: with two profiles of the kind, the earlier one is returned. None
// when there is no such profile.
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

// Accepts a null buffer, which the destructor meets in a pane that has been moved from.
void wipe(const SecretBuffer& buffer) {
  if (buffer) {
    buffer->clear();
  }
}

} // namespace

// Builds the pane from one full reading made on the calling thread, so construction takes as long
// as the device queries do. The list functions are set first because read_network calls them. A
// part that couldn't be read starts from a default value, since there is no earlier state to keep.
NetworkPane::NetworkPane() {
  list_wifi_networks = std::make_shared<const ListNetworks>([] { return net::list_wifi_networks(); });
  list_vpn_connections = std::make_shared<const ListVpns>(read_vpn_rows);
  auto read = read_network(*list_wifi_networks, *list_vpn_connections);
  wifi_networks = value_or(std::move(read.networks), {});
  wired = read.wired.value_or(net::WiredState{});
  radio = read.radio.value_or(net::RadioState{});
  // Airplane mode blocks the radio whatever Wi-Fi's own setting says: the
  // switch shows the radio as it is.
  wifi_enabled = value_or(net::get_wifi(), true) && !radio.airplane_mode;
  // Both start equal, and take_reading also sets them together when airplane mode has taken Wi-Fi
  // down.
  wifi_applied = wifi_enabled;
  connectivity = read.connectivity.value_or(net::Connectivity{0});
  saved_profiles = std::move(read.profiles).value_or(std::vector<net::SavedProfile>{});
  profile_settings = std::move(read.profile_settings);
  // Needs saved_profiles to be filled already; the same holds for the wired profile.
  wifi_profile = first_of_kind(saved_profiles, wifi_kind);
  wired_profile = first_of_kind(saved_profiles, ethernet_kind);
  vpn_connections = std::move(read.vpn_connections);
  hotspot_clients = std::move(read.hotspot_clients).value_or(std::vector<net::HotspotClient>{});
  dispatcher = os_actions::real_dispatcher();
  mobile_sims = value_or(os_actions::modem::list_mobile_sims(), {});
  open_tool = std::make_shared<
      const std::function<std::expected<void, std::string>(const os_actions::tool_intent::ToolIntent&)>>(
      [](const os_actions::tool_intent::ToolIntent& intent) { return os_actions::tool_intent::open_tool(intent); });
  wifi_continuity = std::make_shared<const WifiContinuity>([](const os_actions::wifi_continuity::Request& request) {
    return os_actions::wifi_continuity::wifi_continuity_command(request);
  });
  // The buffer must exist before the form is used: validate_hotspot_form refuses a pane without
  // one.
  hotspot_password = std::make_shared<kavo_ui::TextBuffer>();
  hotspot_name = default_hotspot_name;
  hotspot_band = default_hotspot_band;
  // The form shows the hotspot the device keeps, not the defaults.
  if (auto kept = net::get_hotspot_settings(); kept && *kept) {
    // An empty kept SSID doesn't replace the default name, in line with read_hotspot_form.
    if (!(*kept)->ssid.empty()) {
      hotspot_name = (*kept)->ssid;
    }
    // The number becomes the text that the form shows: 2 gives "5 GHz", and a band that is neither
    // 1 nor 2 gives "Automatic".
    hotspot_band = hotspot_band_label((*kept)->band);
  }
  mobile_pin = std::make_shared<kavo_ui::TextBuffer>();
  enterprise_password = std::make_shared<kavo_ui::TextBuffer>();
}

// Delegates first, so the device is read here as well; only then is the continuity function
// replaced.
NetworkPane::NetworkPane(WifiContinuity continuity) : NetworkPane() {
  wifi_continuity = std::make_shared<const WifiContinuity>(std::move(continuity));
}

// The list in the first loop copies the shared pointers, not the buffers, so clearing acts on the
// text that other holders see too. A moved-from pane has null pointers here and so doesn't clear
// the fields of the pane that took them over.
NetworkPane::~NetworkPane() {
  for (const auto& buffer : {hotspot_password, mobile_pin, enterprise_password}) {
    wipe(buffer);
  }
  for (const auto& [name, buffer] : secret_buffers) {
    wipe(buffer);
  }
}

// Returns a reference to this same object, so a chain that begins with a temporary must be used up
// within one expression, as make_network_pane does.
NetworkPane&& NetworkPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

// This method hides the frame's method of the same name, hence the qualified call; the frame
// compares operations in their encoded form.
bool NetworkPane::is_current_operation(const NetworkOperation& operation) const {
  return PaneFrame::is_current_operation(encode_network_operation(network_operation::kind, operation));
}

void NetworkPane::finish_operation(const NetworkOperation& operation, OperationResult outcome) const {
  PaneFrame::finish_operation(encode_network_operation(network_operation::kind, operation), std::move(outcome));
}

// The encoding must be the one that the two methods above use, or the record found would belong to
// another operation.
OperationId NetworkPane::answering(const NetworkOperation& operation) const {
  return PaneFrame::answering(encode_network_operation(network_operation::kind, operation));
}

// A refresh writes what it read under the switches' keys, so the ungated
// handlers see no edit and leave a change made elsewhere alone.
void NetworkPane::write_autoconnect_keys(StateDocument& document) const {
  // Walks saved_profiles, so take_reading calls this after it has stored the new list.
  for (const auto& profile : saved_profiles) {
    // A switch a worker is changing keeps the position it goes to.
    if (auto key = network_keys::profile("autoconnect", profile.uuid); !working_on(key)) {
      put_state(document, key, profile.autoconnect);
    }
  }
}

void NetworkPane::refresh(StateDocument& document) {
  if (!take_state_flag(document, keys::refresh)) {
    return;
  }
  // A request gets a reading of its own; a press while one runs is
  // answered by it.
  const OperationId record = answering(network_operation::Refresh{});
  // Any record gets its own reading, even while others run. Without a record, a press starts one
  // only if none is running: a second press during a reading adds nothing.
  if (record != no_operation || readings.empty()) {
    start_reading(record, true);
  }
}

// Reading the live state runs the network tools, so it runs on a worker;
// the Refresh button waits disabled meanwhile.
void NetworkPane::start_reading(OperationId record, bool asked) {
  // Unasked readings are merged: three changes that end during one running reading set the flag
  // three times but lead to a single further reading. Asked ones never stop here.
  if (!asked && !readings.empty()) {
    read_again = true;
    return;
  }
  request_rebuild();
  // The job captures shared pointers to the list functions instead of the pane, so it can go on
  // after the page has gone.
  auto job = [networks = list_wifi_networks, vpns = list_vpn_connections] { return read_network(*networks, *vpns); };
  // Turns the end of the reading into the answer for its record. Only a missing answer or a failed
  // network list counts as failure; a wired or radio state that couldn't be read doesn't make the
  // refresh fail.
  auto settle = [](const NetworkRead& read, const StepEnd<NetworkReading>& end) -> HeldOutcome {
    const std::string why = !end ? std::string(keys::worker_stopped) : end->networks ? "" : end->networks.error();
    if (!why.empty()) {
      logging::warn(network_keys::log_module, "rescan failed", {{"op", "list_wifi_networks"}, {"error", why}});
    }
    // The page's own reading has nobody waiting for it: its failure is logged above and its answer
    // is an empty line.
    if (!read.asked) {
      return std::string();
    }
    if (!why.empty()) {
      return std::unexpected("Could not refresh network list: " + why);
    }
    return std::string("Network list refreshed.");
  };
  // New readings go to the back, and take_readings relies on that order. A worker fault becomes an
  // unread() reading, so settle and take_reading handle it like any other failed one.
  readings.push_back(operations->hold(
      record,
      HeldPlan<NetworkRead, NetworkReading>{
          network_owner(),
          NetworkRead{asked},
          {},
          step_on_worker<NetworkReading>(
              workers, "network-read", std::move(job), [](WorkerFault fault) { return unread(std::move(fault.text)); }),
          std::move(settle)}));
}

// The readings land in the order they started, so an older one never puts
// back what a newer one read.
void NetworkPane::take_readings(StateDocument& document) {
  // With `true`, an ended reading waits for those before it: if the second ends first, it stays
  // held until the first has ended too. An end without a value is replaced by an unread() one.
  take_ended(readings, true, [&](const HeldReading& ended) {
    take_reading(document, ended.end() ? *ended.end() : unread(std::string(keys::worker_stopped)));
  });
  // Waits until no reading is left, because start_reading would otherwise just set the flag again.
  // The new reading then sees the device as it is after every change that asked for it.
  if (read_again && readings.empty()) {
    read_again = false;
    start_reading(no_operation, false);
  }
}

void NetworkPane::take_reading(StateDocument& document, NetworkReading read) {
  request_rebuild();
  // On an error the list on screen stays, so a failed scan doesn't empty it.
  if (read.networks) {
    wifi_networks = std::move(*read.networks);
  }
  // A switch a worker is changing keeps the position it goes to.
  auto settled = [&](PowerSwitch which) { return !switch_changes[static_cast<std::size_t>(which)]; };
  // While the wired switch is changing, both the field and its key are left alone, as this reading
  // may have been made before the change.
  if (read.wired && settled(PowerSwitch::wired)) {
    wired = std::move(*read.wired);
    put_state(document, keys::wired_enabled, wired.enabled);
  }
  if (read.radio) {
    radio = *read.radio;
    // The radio state was taken whole above; here only the keys of switches that no worker is
    // changing are written, so one switch in progress doesn't hold back the other two.
    for (auto [which, key, value] : {std::tuple{PowerSwitch::airplane_mode, keys::airplane_mode, radio.airplane_mode},
                                     {PowerSwitch::hotspot, keys::hotspot, radio.hotspot},
                                     {PowerSwitch::mobile_broadband, keys::mobile_broadband, radio.mobile_broadband}}) {
      if (settled(which)) {
        put_state(document, key, value);
      }
    }
    // Both switches must be settled, or a change in progress would be overwritten. It works in one
    // direction only: a reading with airplane mode off doesn't turn Wi-Fi on here.
    if (radio.airplane_mode && settled(PowerSwitch::wifi) && settled(PowerSwitch::airplane_mode)) {
      // Airplane mode set elsewhere took the Wi-Fi radio down with it.
      wifi_enabled = wifi_applied = false;
      put_state(document, keys::wifi_enabled, false);
    }
  }
  if (read.hotspot_clients) {
    hotspot_clients = std::move(*read.hotspot_clients);
  }
  if (read.connectivity) {
    connectivity = *read.connectivity;
  }
  // The settings are replaced together with the profiles they belong to, so the map isn't left
  // describing an older list.
  if (read.profiles) {
    saved_profiles = std::move(*read.profiles);
    profile_settings = std::move(read.profile_settings);
  }
  write_autoconnect_keys(document);
  // Must follow the update of saved_profiles: a choice whose uuid has gone moves to the first
  // profile of the kind, or to none.
  wifi_profile = kept_or_first(wifi_profile, saved_profiles, wifi_kind);
  wired_profile = kept_or_first(wired_profile, saved_profiles, ethernet_kind);
  vpn_connections = std::move(read.vpn_connections);
  for (const auto& row : vpn_connections) {
    // As with the other switches, a VPN that is being changed keeps the position under its key.
    if (!working_on(keys::vpn(row.name))) {
      put_state(document, keys::vpn(row.name), row.active);
    }
  }
}

// The pane has a single status line, so a message for one card replaces whatever another card was
// showing.
void NetworkPane::say(NetworkCard card, std::string line) {
  line_card = card;
  status_line = std::move(line);
}

// Gives none for every card but the one that spoke last, which keeps a line from appearing twice.
std::optional<std::string> NetworkPane::line_in(NetworkCard card) const {
  return line_card == card ? status_line : std::nullopt;
}

// Opens the row of `ssid` and closes the one before it; none closes without opening another. A
// repeated call for the open row returns at once, so the password being typed there isn't lost.
void NetworkPane::set_expanded(StateDocument& document, std::optional<std::string> ssid) {
  if (expanded_network == ssid) {
    return;
  }
  put_state(document, network_keys::expanded, ssid.value_or(""));
  if (ssid && !secret_buffers.contains(*ssid)) {
    secret_buffers.emplace(*ssid, std::make_shared<kavo_ui::TextBuffer>());
  }
  // The early return above ensures that the old row isn't the new one, so the buffer just made
  // isn't erased. The text is cleared before the map lets go of the buffer, since a shared pointer
  // held elsewhere would keep it alive.
  if (expanded_network) {
    if (auto previous = secret_buffers.find(*expanded_network); previous != secret_buffers.end()) {
      wipe(previous->second);
      secret_buffers.erase(previous);
    }
  }
  // Assigned last, because the lookup above still needs the previous SSID.
  expanded_network = std::move(ssid);
  request_rebuild();
}

// The pointers lead into the vector passed in, so they are valid only until it changes;
// take_reading replaces saved_profiles with each successful reading of the profiles.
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

// An empty choice equals no uuid, so it falls to the first profile, as does a uuid that is no
// longer listed. Returns null only for an empty list, which the caller must check.
const net::SavedProfile* edited_profile(const std::vector<const net::SavedProfile*>& profiles,
                                        const std::optional<std::string>& chosen) {
  auto found =
      std::find_if(profiles.begin(), profiles.end(), [&](const auto* profile) { return profile->uuid == chosen; });
  if (found != profiles.end()) {
    return *found;
  }
  return profiles.empty() ? nullptr : profiles.front();
}

// The pane is built as a temporary and passed along by reference through both calls, so it has to
// be boxed in the same expression. The requests and the held operations are attached before the
// widget is handed out.
std::unique_ptr<kavo_ui::Widget> make_network_pane(const PaneCells& cells) {
  return kavo_ui::boxed(NetworkPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
