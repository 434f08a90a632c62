// Networking over the device's "network" section:
//   {"wifi_enabled": true,
//    "wifi_networks": [{"ssid", "secured", "active", "security", "signal", "password"}, …],
//    "wired": {"interface": "enp0s31f6", "connection_name": "Wired connection 1",
//              "ipv4_address": "192.168.1.42", "enabled": true},
//    "radio": {"airplane_mode", "mobile_broadband", "hotspot", "mobile_present"},
//    "connectivity": 4,
//    "saved_profiles": [{"name", "uuid", "kind", "autoconnect",
//                        "settings": {"ipv4": {"automatic", "addresses", "gateway", "dns"},
//                                     "metered": "automatic|metered|unmetered",
//                                     "mac": "permanent|random|stable", "proxy": ""}}, …],
//    "policy_patches": [{"uuid", "metered", "mac", "proxy"}, …]  (each patch applied, newest last),
//    "vpn_connections": [{"name", "active"}, …],
//    "hotspot_clients": [{"label", "signal_dbm"}, …],
//    "captive_portal_uri": "https://…" or null,
//    "diagnostics": {"manager_state", "connectivity", "device", "address", "gateway", "dns", "messages"}}
// A device without "wired" (or without its "interface") has no wired adapter.
// A settings part that is missing or of another kind (an "ipv4" that is not an
// object, an unknown "metered" or "mac" name, a "proxy" that is not a text) is
// unreadable.
// Wi-Fi networks are unique by their non-empty SSID.

#include <os_actions/network.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <functional>
#include <set>
#include <utility>

namespace os_actions::network {
namespace {

constexpr std::string_view service = "network";

// Reads the section for `operation` and hands it to `read`, passing a store error on unchanged.
// `read` may return a plain T, which becomes a success, or a std::expected of its own when the
// section's content can itself be an error, as in captive_portal_uri.
template <class T> std::expected<T, std::string> with_section(std::string_view operation, auto read) {
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  return read(*section);
}

// Builds a network from one entry, and gives nullopt without a non-empty SSID because connect_wifi
// and airplane mode look networks up by it. Every other member has a fallback.
std::optional<WifiNetwork> wifi_network_of(const sim::Json& entry) {
  auto ssid = sim::text_member(entry, "ssid");
  if (!ssid || ssid->empty()) {
    return std::nullopt;
  }
  WifiNetwork network;
  network.ssid = std::move(*ssid);
  network.secured = sim::flag_member(entry, "secured").value_or(false);
  network.active = sim::flag_member(entry, "active").value_or(false);
  // Without a "security" number the value follows the "secured" flag, so that flag must be read
  // first. An entry with only "ssid" and "secured": true ends up with security 1 and signal 0.
  network.security = sim::integer_member<std::uint8_t>(entry, "security").value_or(network.secured ? 1 : 0);
  network.signal = sim::integer_member<std::uint8_t>(entry, "signal").value_or(0);
  return network;
}

// A profile needs a uuid because the operations that change profiles find them by it; the
// remaining members are optional.
std::optional<SavedProfile> profile_of(const sim::Json& entry) {
  auto uuid = sim::text_member(entry, "uuid");
  if (!uuid || uuid->empty()) {
    return std::nullopt;
  }
  SavedProfile profile;
  profile.uuid = std::move(*uuid);
  // The fallback reads profile.uuid and not the local uuid, which was moved from on the line
  // before. A profile without a name is therefore listed under its uuid.
  profile.name = sim::text_member(entry, "name").value_or(profile.uuid);
  profile.kind = sim::text_member(entry, "kind").value_or("");
  profile.autoconnect = sim::flag_member(entry, "autoconnect").value_or(false);
  return profile;
}

std::optional<VpnConnection> vpn_of(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  if (!name || name->empty()) {
    return std::nullopt;
  }
  return VpnConnection{std::move(*name), sim::flag_member(entry, "active").value_or(false)};
}

// Only a missing label rejects the entry; an empty one is kept. The signal stays optional, so an
// unknown strength remains distinct from 0, unlike the Wi-Fi signal, which falls back to 0.
std::optional<HotspotClient> client_of(const sim::Json& entry) {
  auto label = sim::text_member(entry, "label");
  if (!label) {
    return std::nullopt;
  }
  return HotspotClient{std::move(*label), sim::integer_member<std::int32_t>(entry, "signal_dbm")};
}

// Maps a text to the enumerator whose value is the text's index in `names`. With metered_names,
// "unmetered" is at index 2 and becomes static_cast<Metered>(2). A missing member or an unlisted
// name gives nullopt.
template <class E, std::size_t N>
std::optional<E>
named_value(const sim::Json& object, std::string_view key, const std::array<std::string_view, N>& names) {
  auto text = sim::text_member(object, key);
  for (std::size_t i = 0; text && i < N; ++i) {
    if (*text == names[i]) {
      return static_cast<E>(i);
    }
  }
  return std::nullopt;
}

// Returns nullopt only when the whole "ipv4" part is absent or not an object. Inside an object, a
// missing "automatic" counts as true and a missing gateway stays empty.
std::optional<Ipv4Settings> ipv4_of(const sim::Json& settings) {
  auto found = settings.find("ipv4");
  if (found == settings.end() || !found->is_object()) {
    return std::nullopt;
  }
  Ipv4Settings ipv4;
  ipv4.automatic = sim::flag_member(*found, "automatic").value_or(true);
  ipv4.addresses = sim::text_list_member(*found, "addresses");
  ipv4.gateway = sim::text_member(*found, "gateway");
  ipv4.dns = sim::text_list_member(*found, "dns");
  return ipv4;
}

// The order of these names must match the enumerators of Metered, counted from 0: named_value
// turns an index into an enumerator and put_patch turns an enumerator back into an index.
// Reordering one side alone would silently change the meaning of stored settings. The same holds
// for mac_names and MacPolicy.
constexpr std::array<std::string_view, 3> metered_names = {"automatic", "metered", "unmetered"};
constexpr std::array<std::string_view, 3> mac_names = {"permanent", "random", "stable"};
constexpr std::size_t kept_patches = 100;

std::string no_profile(std::string_view uuid) {
  return "no saved connection profile has the uuid " + std::string(uuid);
}

// Runs `change` on the network section and its saved profile with the uuid.
Result update_profile(std::string_view operation,
                      std::string_view uuid,
                      const std::function<sim::Result(sim::Json& section, sim::Json& profile)>& change) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto* profile = sim::entry_named(section, "saved_profiles", "uuid", uuid);
    if (profile == nullptr) {
      return std::unexpected(no_profile(uuid));
    }
    return change(section, *profile);
  });
}

// Writes the parts the patch changes into `target`.
void put_patch(sim::Json& target, const PolicyPatch& patch) {
  if (patch.metered) {
    target["metered"] = metered_names[static_cast<std::size_t>(*patch.metered)];
  }
  if (patch.mac_policy) {
    target["mac"] = mac_names[static_cast<std::size_t>(*patch.mac_policy)];
  }
  // The proxy has three cases: no proxy in the patch leaves the stored one alone, a proxy without
  // a url stores an empty text, and a proxy with a url stores that url.
  if (patch.proxy) {
    target["proxy"] = patch.proxy->url.value_or("");
  }
}

// Returns the profile's settings for writing. The lookup adds the member if it is missing, and
// anything that is not an object is replaced by an empty one, so callers can assign members by
// name straight away.
sim::Json& settings_of(sim::Json& profile) {
  auto& settings = profile["settings"];
  if (!settings.is_object()) {
    settings = sim::Json::object();
  }
  return settings;
}

bool valid_ipv4(const std::string& text) {
  in_addr parsed{};
  return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// "192.0.2.10/24": an address with a prefix length of 0 to 32.
bool valid_address_with_prefix(const std::string& text) {
  auto slash = text.find('/');
  if (slash == std::string::npos) {
    return false;
  }
  unsigned prefix = 0;
  auto digits = std::string_view(text).substr(slash + 1);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
  return error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() && prefix <= 32 &&
         valid_ipv4(text.substr(0, slash));
}

// Reports the first problem found, checking addresses, then the gateway, then the DNS servers. An
// absent gateway is fine, but a gateway that is present and empty is invalid.
sim::Result check_ipv4(const Ipv4Settings& ipv4) {
  for (const auto& address : ipv4.addresses) {
    if (!valid_address_with_prefix(address)) {
      return std::unexpected("invalid IPv4 address with prefix '" + address + "'");
    }
  }
  if (ipv4.gateway && !valid_ipv4(*ipv4.gateway)) {
    return std::unexpected("invalid IPv4 gateway '" + *ipv4.gateway + "'");
  }
  for (const auto& server : ipv4.dns) {
    if (!valid_ipv4(server)) {
      return std::unexpected("invalid DNS server '" + server + "'");
    }
  }
  // Automatic settings may come with no addresses or with extra ones; only the manual method
  // requires one.
  if (!ipv4.automatic && ipv4.addresses.empty()) {
    return std::unexpected("a manual IPv4 method needs at least one address");
  }
  return {};
}

// Appends the patch to the section's log as the uuid plus the parts that were set. A patch that
// sets nothing still leaves an entry holding only the uuid.
void record_patch(sim::Json& section, std::string_view uuid, const PolicyPatch& patch) {
  sim::Json entry = {{"uuid", uuid}};
  put_patch(entry, patch);
  auto& patches = section["policy_patches"];
  if (!patches.is_array()) {
    patches = sim::Json::array();
  }
  patches.push_back(std::move(entry));
  // The newest entries are at the end, so the surplus is cut from the front. With 101 entries, 101
  // - 100 = 1 is erased and the oldest patch goes.
  if (patches.size() > kept_patches) {
    patches.erase(patches.begin(), patches.begin() + static_cast<std::ptrdiff_t>(patches.size() - kept_patches));
  }
}

// What airplane mode switched off, kept to be switched on again.
constexpr std::string_view blocked_member = "airplane_blocked";

// Saves the state of the radios and then switches them off. The caller must have made "radio" an
// object, and must call this only when airplane mode really changes from off to on, or the saved
// state would be overwritten with radios that are already off.
void block_radios(sim::Json& section) {
  auto& radio = section["radio"];
  // This snapshot has to be taken before the flags are cleared below. A missing "wifi_enabled"
  // counts as on, the same default get_wifi reports, while a missing hotspot or mobile flag counts
  // as off. "active" stays null unless a joined network is found.
  sim::Json blocked = {{"wifi_enabled", sim::flag_member(section, "wifi_enabled").value_or(true)},
                       {"hotspot", sim::flag_member(radio, "hotspot").value_or(false)},
                       {"mobile_broadband", sim::flag_member(radio, "mobile_broadband").value_or(false)},
                       {"active", nullptr}};
  if (auto networks = section.find("wifi_networks"); networks != section.end() && networks->is_array()) {
    for (auto& network : *networks) {
      if (network.is_object() && sim::flag_member(network, "active").value_or(false)) {
        // Remembers the joined network by SSID and not by position, so it can still be found if
        // the list changes while airplane mode is on.
        blocked["active"] = sim::text_member(network, "ssid").value_or("");
        network["active"] = false;
      }
    }
  }
  section["wifi_enabled"] = false;
  radio["hotspot"] = false;
  radio["mobile_broadband"] = false;
  section[std::string(blocked_member)] = std::move(blocked);
}

void unblock_radios(sim::Json& section) {
  auto found = section.find(blocked_member);
  // With nothing saved, for example when the section already started in airplane mode, the radios
  // are left as they are.
  if (found == section.end() || !found->is_object()) {
    return;
  }
  // Copied because the erase on the next line destroys the element that `found` points to. Erasing
  // it also makes the snapshot good for one restore only.
  const sim::Json blocked = *found;
  section.erase(found);
  auto& radio = section["radio"];
  section["wifi_enabled"] = sim::flag_member(blocked, "wifi_enabled").value_or(true);
  radio["hotspot"] = sim::flag_member(blocked, "hotspot").value_or(false);
  radio["mobile_broadband"] = sim::flag_member(blocked, "mobile_broadband").value_or(false);
  auto active = sim::text_member(blocked, "active");
  // A null "active" means no network was joined when airplane mode began, so there is none to join
  // again.
  if (!active) {
    return;
  }
  // A network that has since gone from the list is skipped without an error; the radio flags above
  // are restored all the same.
  if (auto* network = sim::entry_named(section, "wifi_networks", "ssid", *active)) {
    (*network)["active"] = true;
  }
}

// Writes one flag of "radio" and makes the object first if it is missing or of another kind. It
// makes no hardware check, which is why set_mobile_broadband does its own update.
Result set_radio_member(std::string_view operation, std::string_view member, bool enabled) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto& radio = section["radio"];
    if (!radio.is_object()) {
      radio = sim::Json::object();
    }
    radio[std::string(member)] = enabled;
    return {};
  });
}

} // namespace

std::expected<std::vector<WifiNetwork>, std::string> list_wifi_networks() {
  return with_section<std::vector<WifiNetwork>>("list_wifi_networks", [](const sim::Json& section) {
    auto networks = sim::list_member(section, "wifi_networks", service, "Wi-Fi network list", wifi_network_of);
    if (networks) {
      std::set<std::string> seen;
      for (const auto& network : *networks) {
        // insert reports false in `second` when the SSID was already in the set, so a single
        // repeated name fails the whole list instead of returning an ambiguous one.
        if (!seen.insert(network.ssid).second) {
          // The explicit type is needed because the lambda has no declared return type: both of
          // its return statements must yield the same std::expected.
          return decltype(networks)(std::unexpected("the network service's Wi-Fi network list is malformed"));
        }
      }
    }
    return networks;
  });
}

std::expected<bool, std::string> get_wifi() {
  return with_section<bool>(
      "get_wifi", [](const sim::Json& section) { return sim::flag_member(section, "wifi_enabled").value_or(true); });
}

Result set_wifi(bool enabled) {
  return sim::device().update(service, "set_wifi", [&](sim::Json& section) -> sim::Result {
    section["wifi_enabled"] = enabled;
    return {};
  });
}

// Joins a listed network and leaves whichever was active. All the checks come before the first
// write, so a refused attempt changes no entry.
Result connect_wifi(std::string_view ssid, const std::optional<std::string>& password) {
  return sim::device().update(service, "connect_wifi", [&](sim::Json& section) -> sim::Result {
    auto* network = sim::entry_named(section, "wifi_networks", "ssid", ssid);
    if (network == nullptr) {
      return std::unexpected("no Wi-Fi network named " + std::string(ssid) + " is in range");
    }
    if (sim::flag_member(*network, "secured").value_or(false)) {
      if (!password || password->empty()) {
        return std::unexpected("a password is required for " + std::string(ssid));
      }
      // The password is compared only if the entry has one. A secured network without a "password"
      // text accepts any non-empty password, and an open network ignores whatever is passed.
      if (auto expected = sim::text_member(*network, "password"); expected && *expected != *password) {
        return std::unexpected("the password for " + std::string(ssid) + " was not accepted");
      }
    }
    for (auto& entry : section["wifi_networks"]) {
      if (entry.is_object()) {
        // Comparing addresses marks exactly the entry found above, so one pass both drops the old
        // connection and sets the new one. The loop must go by reference, as a copied entry would
        // never have the same address.
        entry["active"] = (&entry == network);
      }
    }
    return {};
  });
}

std::expected<WiredState, std::string> get_wired() {
  return with_section<WiredState>("get_wired", [](const sim::Json& section) {
    auto wired = section.find("wired");
    // No adapter is a normal answer here, given as a default WiredState and not as an error.
    // set_wired treats the same condition as a failure, because there is nothing to switch.
    if (wired == section.end() || !wired->is_object()) {
      return WiredState{};
    }
    auto interface = sim::text_member(*wired, "interface");
    if (!interface || interface->empty()) {
      return WiredState{};
    }
    return WiredState{
        std::move(interface),
        sim::text_member(*wired, "connection_name"),
        sim::text_member(*wired, "ipv4_address"),
        sim::flag_member(*wired, "enabled").value_or(false),
    };
  });
}

Result set_wired(bool enabled) {
  return sim::device().update(service, "set_wired", [&](sim::Json& section) -> sim::Result {
    auto wired = section.find("wired");
    // Applies the same test for an adapter as get_wired, so a device reported as having none
    // cannot be switched on.
    if (wired == section.end() || !wired->is_object() || sim::text_member(*wired, "interface").value_or("").empty()) {
      return std::unexpected("wired networking is unavailable on this device");
    }
    (*wired)["enabled"] = enabled;
    return {};
  });
}

std::expected<RadioState, std::string> get_radio_state() {
  return with_section<RadioState>("get_radio_state", [](const sim::Json& section) {
    auto radio = section.find("radio");
    if (radio == section.end() || !radio->is_object()) {
      return RadioState{};
    }
    return RadioState{
        sim::flag_member(*radio, "airplane_mode").value_or(false),
        sim::flag_member(*radio, "mobile_broadband").value_or(false),
        sim::flag_member(*radio, "hotspot").value_or(false),
        sim::flag_member(*radio, "mobile_present").value_or(false),
    };
  });
}

// As rfkill does: airplane mode blocks the Wi-Fi radio (its connection and
// the hotspot on it go down) and the mobile radio; leaving it brings them back
// as they were, the network that was joined joined again.
Result set_airplane_mode(bool enabled) {
  return sim::device().update(service, "set_airplane_mode", [&](sim::Json& section) -> sim::Result {
    auto& radio = section["radio"];
    if (!radio.is_object()) {
      radio = sim::Json::object();
    }
    // Asking for the current state again must do nothing. A second "on" would run block_radios
    // with Wi-Fi and hotspot already off and save that, and the state to bring back would be lost.
    if (sim::flag_member(radio, "airplane_mode").value_or(false) == enabled) {
      return {};
    }
    radio["airplane_mode"] = enabled;
    if (enabled) {
      block_radios(section);
    } else {
      unblock_radios(section);
    }
    return {};
  });
}

Result set_hotspot(bool enabled) {
  return set_radio_member("set_hotspot", "hotspot", enabled);
}

Result set_mobile_broadband(bool enabled) {
  return sim::device().update(service, "set_mobile_broadband", [&](sim::Json& section) -> sim::Result {
    auto radio = section.find("radio");
    // Looks "radio" up with find and not with the index operator, so a refused call adds no empty
    // object to the section. Without "mobile_present" set to true, switching off fails as well as
    // switching on.
    if (radio == section.end() || !radio->is_object() || !sim::flag_member(*radio, "mobile_present").value_or(false)) {
      return std::unexpected("no mobile broadband hardware is present");
    }
    (*radio)["mobile_broadband"] = enabled;
    return {};
  });
}

std::expected<Connectivity, std::string> get_connectivity() {
  return with_section<Connectivity>("get_connectivity", [](const sim::Json& section) {
    auto value = sim::integer_member<Connectivity>(section, "connectivity").value_or(0);
    // A value above 4 is reported as 0, as is a missing one, so callers only see 0 to 4.
    return value <= 4 ? value : Connectivity{0};
  });
}

std::expected<std::vector<SavedProfile>, std::string> list_saved_network_profiles() {
  return with_section<std::vector<SavedProfile>>("list_saved_network_profiles", [](const sim::Json& section) {
    return sim::list_member(section, "saved_profiles", service, "saved profile list", profile_of);
  });
}

// Fails as a whole only if the profile or its settings object is missing. Within the settings each
// part is read separately, so an unknown "mac" name leaves that field empty while the others are
// still returned.
std::expected<ProfileSettings, std::string> connection_profile_settings(std::string_view uuid) {
  auto section = sim::device().read(service, "connection_profile_settings");
  if (!section) {
    return std::unexpected(section.error());
  }
  const auto* profile = sim::entry_named(*section, "saved_profiles", "uuid", uuid);
  if (profile == nullptr) {
    return std::unexpected(no_profile(uuid));
  }
  auto settings = profile->find("settings");
  if (settings == profile->end() || !settings->is_object()) {
    return std::unexpected("the settings of " + std::string(uuid) + " cannot be read");
  }
  return ProfileSettings{
      ipv4_of(*settings),
      named_value<Metered>(*settings, "metered", metered_names),
      named_value<MacPolicy>(*settings, "mac", mac_names),
      sim::text_member(*settings, "proxy"),
  };
}

Result set_network_autoconnect(std::string_view uuid, bool autoconnect) {
  return update_profile("set_network_autoconnect", uuid, [&](sim::Json&, sim::Json& profile) -> sim::Result {
    profile["autoconnect"] = autoconnect;
    return {};
  });
}

Result forget_network_profile(std::string_view uuid) {
  return update_profile("forget_network_profile", uuid, [](sim::Json& section, sim::Json& profile) -> sim::Result {
    auto& profiles = section["saved_profiles"];
    // `profile` is itself an element of this array, and the elements lie side by side, so the
    // difference of the addresses is its index: the third profile gives 2 and begin() + 2 is
    // erased. The reference is dead after this line.
    profiles.erase(profiles.begin() + (&profile - &profiles[0]));
    return {};
  });
}

Result configure_ipv4(std::string_view uuid, const Ipv4Settings& ipv4) {
  // Checked before the update starts, so invalid settings never reach the section and are reported
  // even when the uuid is unknown.
  if (auto valid = check_ipv4(ipv4); !valid) {
    return valid;
  }
  return update_profile("configure_ipv4", uuid, [&](sim::Json&, sim::Json& profile) -> sim::Result {
    // Replaces the whole "ipv4" object and does not merge, so the caller must pass every value
    // that should stay. A missing gateway is stored as null, while the other settings, such as
    // "metered", are untouched.
    settings_of(profile)["ipv4"] = {
        {"automatic", ipv4.automatic},
        {"addresses", ipv4.addresses},
        {"gateway", ipv4.gateway ? sim::Json(*ipv4.gateway) : sim::Json(nullptr)},
        {"dns", ipv4.dns},
    };
    return {};
  });
}

// Applies the patch to the profile and logs it in the same update. An unknown uuid fails in
// update_profile before either happens, so the log holds no patch for a profile that was not
// found.
Result configure_connection_policy_patch(std::string_view uuid, const PolicyPatch& patch) {
  return update_profile(
      "configure_connection_policy_patch", uuid, [&](sim::Json& section, sim::Json& profile) -> sim::Result {
        put_patch(settings_of(profile), patch);
        record_patch(section, uuid, patch);
        return {};
      });
}

std::expected<std::vector<VpnConnection>, std::string> list_vpn_connections() {
  return with_section<std::vector<VpnConnection>>("list_vpn_connections", [](const sim::Json& section) {
    return sim::list_member(section, "vpn_connections", service, "VPN connection list", vpn_of);
  });
}

Result set_vpn_connection(std::string_view name, bool active) {
  return sim::device().update(service, "set_vpn_connection", [&](sim::Json& section) -> sim::Result {
    // The name is the key, and an unknown one is an error. Other connections keep their state, so
    // several VPNs can be active at once, unlike Wi-Fi networks.
    auto* connection = sim::entry_named(section, "vpn_connections", "name", name);
    if (connection == nullptr) {
      return std::unexpected("no VPN connection is named " + std::string(name));
    }
    (*connection)["active"] = active;
    return {};
  });
}

std::expected<std::vector<HotspotClient>, std::string> list_hotspot_clients() {
  return with_section<std::vector<HotspotClient>>("list_hotspot_clients", [](const sim::Json& section) {
    return sim::list_member(section, "hotspot_clients", service, "hotspot client list", client_of);
  });
}

std::expected<std::string, std::string> captive_portal_uri() {
  return with_section<std::string>("captive_portal_uri",
                                   [](const sim::Json& section) -> std::expected<std::string, std::string> {
                                     auto uri = sim::text_member(section, "captive_portal_uri");
                                     // A null, missing or empty address all mean that there is no
                                     // portal, which is returned as an error, so a success always
                                     // carries a non-empty text.
                                     if (!uri || uri->empty()) {
                                       return std::unexpected("no captive portal was detected");
                                     }
                                     return *uri;
                                   });
}

std::expected<ConnectionDiagnostics, std::string> connection_diagnostics() {
  return with_section<ConnectionDiagnostics>(
      "connection_diagnostics", [](const sim::Json& section) -> std::expected<ConnectionDiagnostics, std::string> {
        auto report = section.find("diagnostics");
        // Only a missing report is an error. Within a report, absent parts get a fallback:
        // "unknown" for the manager state, 0 for the connectivity, and an empty optional for
        // device, address and gateway.
        if (report == section.end() || !report->is_object()) {
          return std::unexpected("the network service gave no diagnostics");
        }
        ConnectionDiagnostics diagnostics;
        diagnostics.manager_state = sim::text_member(*report, "manager_state").value_or("unknown");
        diagnostics.connectivity = sim::integer_member<Connectivity>(*report, "connectivity").value_or(0);
        diagnostics.device = sim::text_member(*report, "device");
        diagnostics.address = sim::text_member(*report, "address");
        diagnostics.gateway = sim::text_member(*report, "gateway");
        diagnostics.dns = sim::text_list_member(*report, "dns");
        diagnostics.messages = sim::text_list_member(*report, "messages");
        return diagnostics;
      });
}

} // namespace os_actions::network
