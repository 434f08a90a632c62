/*
 * Checks the network calls against a simulated device kept as a JSON document in a sandbox. Tests
 * that write no document run against the built-in device; the others write one first, sometimes
 * with an entry under faults that makes the named call fail with the given text. Changes are
 * judged by parsing the stored document after the call, so a faulted call can be shown to leave
 * its field alone. The change tables pair a call with a function that picks the field it should
 * affect.
 */
#include <os_actions/network.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using os_actions::network::WiredState;
using sim::Json;

TEST(WiredState, ReportsTheAdapterOrNone) {
  struct Case {
    std::string name;
    Json document;
    std::expected<WiredState, std::string> want;
  };
  // Fields missing from the adapter entry read as empty or false, as in the switched off case.
  // Without an interface the entry counts as no adapter, even with enabled set to true. The
  // scripted fault wins over an adapter that is present.
  const std::vector<Case> cases = {
      {"a connected adapter",
       {{"network",
         {{"wired",
           {{"interface", "eth0"}, {"connection_name", "Office"}, {"ipv4_address", "10.0.0.5"}, {"enabled", true}}}}}},
       WiredState{"eth0", "Office", "10.0.0.5", true}},
      {"an adapter switched off",
       {{"network", {{"wired", {{"interface", "eth0"}}}}}},
       WiredState{"eth0", {}, {}, false}},
      {"no adapter", {{"network", Json::object()}}, WiredState{}},
      {"an adapter entry without an interface", {{"network", {{"wired", {{"enabled", true}}}}}}, WiredState{}},
      {"a scripted failure",
       {{"network", {{"wired", {{"interface", "eth0"}}}}},
        {"faults", {{"network.get_wired", "NetworkManager is not running"}}}},
       std::unexpected("NetworkManager is not running")},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    EXPECT_EQ(os_actions::network::get_wired(), c.want) << c.name;
  }
}

TEST(WiredState, TheBuiltInLaptopHasAWiredAdapter) {
  kavo_test::XdgSandbox sandbox;
  auto wired = os_actions::network::get_wired();
  ASSERT_TRUE(wired) << wired.error();
  EXPECT_TRUE(wired->interface);
}

namespace {

// Parses the file afresh on each call, so a test sees what has been stored up to that point.
Json read_device(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
}

} // namespace

TEST(NetworkService, TheBuiltInDeviceOffersRealLookingState) {
  kavo_test::XdgSandbox sandbox;
  namespace net = os_actions::network;
  auto networks = net::list_wifi_networks();
  ASSERT_TRUE(networks) << networks.error();
  ASSERT_GE(networks->size(), 2u);
  EXPECT_EQ(std::count_if(networks->begin(), networks->end(), [](const auto& n) { return n.active; }), 1);
  EXPECT_EQ(net::get_wifi(), true);
  EXPECT_EQ(net::get_radio_state(), net::RadioState{});
  EXPECT_EQ(net::get_connectivity(), net::Connectivity{4});
  auto profiles = net::list_saved_network_profiles();
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->size(), 2u);
  EXPECT_EQ((*profiles)[0].kind, "802-11-wireless");
  EXPECT_EQ((*profiles)[1].kind, "802-3-ethernet");
  auto settings = net::connection_profile_settings((*profiles)[0].uuid);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_TRUE(settings->ipv4);
  EXPECT_EQ(settings->proxy, "");
  auto vpns = net::list_vpn_connections();
  ASSERT_TRUE(vpns);
  EXPECT_EQ(vpns->size(), 1u);
  EXPECT_EQ(net::list_hotspot_clients(), std::vector<net::HotspotClient>{});
  EXPECT_EQ(net::captive_portal_uri(), std::unexpected(std::string("no captive portal was detected")));
  EXPECT_TRUE(net::connection_diagnostics());
}

TEST(NetworkService, ChangesPersistAndFaultsChangeNothing) {
  namespace net = os_actions::network;
  struct Case {
    std::string name;
    std::string fault;
    std::function<net::Result()> change;
    // Picks out of the stored document the one field the change should affect. The changed value
    // must differ from the one in the default document, or the unequal check after a fault would
    // fail.
    std::function<Json(const Json&)> observed;
    Json changed;
  };
  const std::vector<Case> cases = {
      {"wifi",
       "network.set_wifi",
       [] { return net::set_wifi(false); },
       [](const Json& d) { return d["network"]["wifi_enabled"]; },
       false},
      {"wired",
       "network.set_wired",
       [] { return net::set_wired(false); },
       [](const Json& d) { return d["network"]["wired"]["enabled"]; },
       false},
      {"airplane",
       "network.set_airplane_mode",
       [] { return net::set_airplane_mode(true); },
       [](const Json& d) { return d["network"]["radio"]["airplane_mode"]; },
       true},
      {"hotspot",
       "network.set_hotspot",
       [] { return net::set_hotspot(true); },
       [](const Json& d) { return d["network"]["radio"]["hotspot"]; },
       true},
      {"vpn",
       "network.set_vpn_connection",
       [] { return net::set_vpn_connection("Office VPN", true); },
       [](const Json& d) { return d["network"]["vpn_connections"][0]["active"]; },
       true},
      {"join",
       "network.connect_wifi",
       [] { return net::connect_wifi("Cafe Vela Guest", std::nullopt); },
       [](const Json& d) { return d["network"]["wifi_networks"][2]["active"]; },
       true},
  };
  // Each case runs twice. The inner block ends the first sandbox, where the change succeeds,
  // before the second gets the default document plus a fault under the call's own key. For wifi,
  // the first run stores false in wifi_enabled and the second must leave it at something else.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      kavo_test::XdgSandbox sandbox;
      ASSERT_TRUE(c.change());
      EXPECT_EQ(c.observed(read_device(sandbox)), c.changed);
    }
    kavo_test::XdgSandbox sandbox;
    Json document = sim::default_document();
    document["faults"][c.fault] = "Operation not permitted";
    kavo_test::write_device(sandbox, document.dump());
    EXPECT_EQ(c.change(), std::unexpected(std::string("Operation not permitted")));
    EXPECT_NE(c.observed(read_device(sandbox)), c.changed);
  }
}

TEST(NetworkService, AirplaneModeTakesTheRadiosAndGivesThemBackAsTheyWere) {
  namespace net = os_actions::network;
  kavo_test::XdgSandbox sandbox;
  // The hotspot is switched on first so that airplane mode has something to take away besides
  // Wi-Fi and its active network.
  ASSERT_TRUE(net::set_hotspot(true));
  const Json before = read_device(sandbox)["network"];
  ASSERT_EQ(before["wifi_networks"][0]["active"], true);

  // The second round switches airplane mode on while it is already on. Remembering the radios anew
  // at that point would record them as off, and the restore below would then bring back nothing.
  for (int twice = 0; twice < 2; ++twice) {
    ASSERT_TRUE(net::set_airplane_mode(true));
    const Json flying = read_device(sandbox)["network"];
    EXPECT_EQ(flying["wifi_enabled"], false);
    EXPECT_EQ(flying["radio"]["hotspot"], false);
    for (const auto& network : flying["wifi_networks"]) {
      EXPECT_EQ(network["active"], false) << network["ssid"];
    }
    EXPECT_EQ(net::get_wifi(), false);
  }

  ASSERT_TRUE(net::set_airplane_mode(false));
  // Compares the whole network section, so anything airplane mode added there for the restore has
  // to be gone again as well.
  EXPECT_EQ(read_device(sandbox)["network"], before) << "switched on again twice, it still comes back as it was";
}

TEST(NetworkService, RefusesWhatTheDeviceCannotDo) {
  namespace net = os_actions::network;
  kavo_test::XdgSandbox sandbox;
  // The document has no wired adapter and no mobile hardware, its VPN list is empty, and its one
  // network carries a password, so each refused call below meets a different refusal.
  kavo_test::write_device(
      sandbox,
      Json{{"network",
            {{"wifi_networks", {{{"ssid", "Locked"}, {"secured", true}, {"password", "sesame-42"}}}},
             {"vpn_connections", Json::array()}}}}
          .dump());
  EXPECT_EQ(net::set_wired(true), std::unexpected(std::string("wired networking is unavailable on this device")));
  EXPECT_EQ(net::set_mobile_broadband(true), std::unexpected(std::string("no mobile broadband hardware is present")));
  EXPECT_EQ(net::set_vpn_connection("Home", true), std::unexpected(std::string("no VPN connection is named Home")));
  EXPECT_EQ(net::connect_wifi("Locked", std::nullopt),
            std::unexpected(std::string("a password is required for Locked")));
  EXPECT_EQ(net::connect_wifi("Locked", "wrong"),
            std::unexpected(std::string("the password for Locked was not accepted")));
  EXPECT_TRUE(net::connect_wifi("Locked", "sesame-42"));
}

TEST(NetworkService, AWifiListWithARepeatedOrEmptySsidIsMalformed) {
  // The first list names A twice, the second has a single entry with an empty name; either makes
  // the whole list an error, with no partial result.
  for (const Json& networks : {Json{{{"ssid", "A"}}, {{"ssid", "A"}}}, Json{{{"ssid", ""}}}}) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, Json{{"network", {{"wifi_networks", networks}}}}.dump());
    EXPECT_EQ(os_actions::network::list_wifi_networks(),
              std::unexpected(std::string("the network service's Wi-Fi network list is malformed")));
  }
}

namespace {

// Of the two profiles, u-wifi is complete, while u-wired has an ipv4 entry that is text, a metered
// entry that is a number and no proxy. Each sandbox gets its own dump of this constant, so a test
// cannot alter it for the next.
const Json profile_fixture = Json::parse(R"({"network": {"saved_profiles": [
  {"name": "Harbour Lane", "uuid": "u-wifi", "kind": "802-11-wireless", "autoconnect": true,
   "settings": {"ipv4": {"automatic": true, "addresses": [], "gateway": null, "dns": []},
                "metered": "automatic", "mac": "stable", "proxy": ""}},
  {"name": "Office", "uuid": "u-wired", "kind": "802-3-ethernet", "autoconnect": false,
   "settings": {"ipv4": "unreadable", "metered": 7, "mac": "stable"}}]}})");

} // namespace

TEST(SavedProfiles, UnreadablePartsAreAbsent) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, profile_fixture.dump());
  auto settings = os_actions::network::connection_profile_settings("u-wired");
  ASSERT_TRUE(settings) << settings.error();
  // A part of the wrong type and a missing part both come back as no value, and neither keeps the
  // readable mac setting from being returned.
  EXPECT_FALSE(settings->ipv4);
  EXPECT_FALSE(settings->metered);
  EXPECT_FALSE(settings->proxy);
  EXPECT_EQ(settings->mac, os_actions::network::MacPolicy::stable);
}

TEST(SavedProfiles, ProfileCallsChangeTheDevice) {
  namespace net = os_actions::network;
  struct Case {
    std::string name;
    std::function<net::Result()> call;
    net::Result want;
    // Gets the network section only, with the profiles in fixture order: index 0 is u-wifi, index
    // 1 is u-wired.
    std::function<Json(const Json& network)> changed;
    Json value;
  };
  // An empty want stands for success. Forgetting u-wifi takes the list from 2 entries to 1, while
  // an unknown uuid leaves 2.
  const std::vector<Case> cases = {
      {"autoconnect",
       [] { return net::set_network_autoconnect("u-wifi", false); },
       {},
       [](const Json& n) { return n["saved_profiles"][0]["autoconnect"]; },
       false},
      {"forget",
       [] { return net::forget_network_profile("u-wifi"); },
       {},
       [](const Json& n) { return Json(n["saved_profiles"].size()); },
       1},
      {"forget an unknown profile",
       [] { return net::forget_network_profile("nope"); },
       std::unexpected("no saved connection profile has the uuid nope"),
       [](const Json& n) { return Json(n["saved_profiles"].size()); },
       2},
      {"manual IPv4",
       [] {
         // Replaces an ipv4 entry that could not be read, so setting an address does not depend on
         // the old entry being valid.
         return net::configure_ipv4("u-wired", {false, {"192.0.2.10/24"}, "192.0.2.1", {"1.1.1.1"}});
       },
       {},
       [](const Json& n) { return n["saved_profiles"][1]["settings"]["ipv4"]; },
       Json::parse(R"({"automatic": false, "addresses": ["192.0.2.10/24"], "gateway": "192.0.2.1",
                       "dns": ["1.1.1.1"]})")},
      {"an address without a prefix",
       [] {
         // The request asks for manual addressing, yet automatic must still be true afterwards:
         // the missing prefix refuses the request without storing a part of it.
         return net::configure_ipv4("u-wifi", {false, {"192.0.2.10"}, {}, {}});
       },
       std::unexpected("invalid IPv4 address with prefix '192.0.2.10'"),
       [](const Json& n) { return n["saved_profiles"][0]["settings"]["ipv4"]["automatic"]; },
       true},
      {"a policy patch changes only what it carries",
       [] {
         // The middle member is left empty, so mac stays stable, and ipv4 is untouched too. In the
         // next case the patch carries nothing, and the record holds just the uuid.
         return net::configure_connection_policy_patch(
             "u-wifi", {net::Metered::metered, {}, net::ProxyChange{"https://proxy.example/proxy.pac"}});
       },
       {},
       [](const Json& n) { return n["saved_profiles"][0]["settings"]; },
       Json::parse(R"({"ipv4": {"automatic": true, "addresses": [], "gateway": null, "dns": []},
                       "metered": "metered", "mac": "stable", "proxy": "https://proxy.example/proxy.pac"})")},
      {"an empty patch is recorded",
       [] { return net::configure_connection_policy_patch("u-wifi", {}); },
       {},
       [](const Json& n) { return n["policy_patches"]; },
       Json::parse(R"([{"uuid": "u-wifi"}])")},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, profile_fixture.dump());
    EXPECT_EQ(c.call(), c.want) << c.name;
    EXPECT_EQ(c.changed(read_device(sandbox)["network"]), c.value) << c.name;
  }
}
