/*
 * Drives the setup calls for hotspots, mobile broadband, SIM unlocking and enterprise Wi-Fi
 * against a simulated device whose state is a JSON document in a per-test sandbox. Apart from the
 * QR payload cases, which need no device, a test writes a starting document, makes its calls and
 * parses the document again to see what was stored. Refusals are compared by their error text,
 * often together with a check that the stored value did not move. Calls within a test share one
 * sandbox, so their order matters.
 */
#include <os_actions/modem.hpp>
#include <os_actions/network_setup.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>

using os_actions::network::EnterpriseConfiguration;
using os_actions::network::HotspotConfiguration;
using sim::Json;

namespace {

Json setup_device(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
}

// The password is wrapped in SecretText here, so the cases can state it as plain text. A band left
// out is 0.
HotspotConfiguration hotspot(std::string ssid, std::string_view password, std::uint8_t band = 0) {
  return HotspotConfiguration{std::move(ssid), secrets::SecretText(password), band};
}

} // namespace

TEST(HotspotConfiguration, ValidatesAndEscapesItsPayload) {
  // The want column holds either the payload or, after "error: ", the refusal, so one table covers
  // both. Names of 32 bytes and passwords of 63 pass, while 33 and 64 fail. Separators, quotes and
  // backslashes get a backslash in front, so Cafe;Bar turns into Cafe\;Bar.
  const struct {
    std::string ssid;
    std::string password;
    std::string want;
  } cases[] = {
      {"Kavo Hotspot", "lanterns-at-dusk", "WIFI:T:WPA;S:Kavo Hotspot;P:lanterns-at-dusk;;"},
      {"Cafe;Bar", "pass:word", "WIFI:T:WPA;S:Cafe\\;Bar;P:pass\\:word;;"},
      {R"(a\b,"c")", R"(x;y,z:"w"\)", R"(WIFI:T:WPA;S:a\\b\,\"c\";P:x\;y\,z\:\"w\"\\;;)"},
      {std::string(32, 'n'),
       std::string(63, 'p'),
       "WIFI:T:WPA;S:" + std::string(32, 'n') + ";P:" + std::string(63, 'p') + ";;"},
      {"", "long enough", "error: the hotspot name must be 1 to 32 bytes long"},
      {std::string(33, 'n'), "long enough", "error: the hotspot name must be 1 to 32 bytes long"},
      {"Kavo", "short", "error: the hotspot password must be 8 to 63 printable ASCII characters"},
      {"Kavo", std::string(64, 'p'), "error: the hotspot password must be 8 to 63 printable ASCII characters"},
      {"Kavo", "caf\xc3\xa9-au-lait", "error: the hotspot password must be 8 to 63 printable ASCII characters"},
      {"Kavo", "tab\there-x", "error: the hotspot password must be 8 to 63 printable ASCII characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ssid + " / " + c.password);
    auto payload = hotspot(c.ssid, c.password).qr_payload();
    EXPECT_EQ(payload ? std::string(payload->view()) : "error: " + payload.error(), c.want);
  }
}

TEST(HotspotConfiguration, ConfiguringStoresItAndStartsTheHotspot) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, sim::default_document().dump());
  ASSERT_TRUE(os_actions::network::configure_hotspot(hotspot("Cafe;Bar", "pass:word", 2)));
  auto network = setup_device(sandbox)["network"];
  EXPECT_EQ(network["hotspot"], Json({{"ssid", "Cafe;Bar"}, {"band", 2}, {"password", "pass:word"}}));
  EXPECT_EQ(network["radio"]["hotspot"], true);

  // The stored document is altered instead of rebuilt. The first call left the hotspot flag true,
  // and it has to start as false here for the check below to show that the faulted call did not
  // start the hotspot.
  kavo_test::write_device(sandbox, [&] {
    auto document = setup_device(sandbox);
    document["faults"]["network.configure_hotspot"] = "the adapter cannot host";
    document["network"]["radio"]["hotspot"] = false;
    return document.dump();
  }());
  EXPECT_EQ(os_actions::network::configure_hotspot(hotspot("Kavo", "long enough")),
            std::unexpected(std::string("the adapter cannot host")));
  EXPECT_EQ(setup_device(sandbox)["network"]["radio"]["hotspot"], false);
  EXPECT_FALSE(os_actions::network::configure_hotspot(hotspot("Kavo", "short")));
}

TEST(MobileSetup, ProfilesNeedTheHardwareAndSimsTheirPin) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, sim::default_document().dump());
  EXPECT_EQ(os_actions::network::create_mobile_profile("Carrier", "internet"),
            std::unexpected(std::string("mobile broadband is unavailable on this device")));
  // The refusal above came from a document without mobile hardware. Setting mobile_present lifts
  // it, and the SIM added here starts locked with PIN 4321.
  auto document = setup_device(sandbox);
  document["network"]["radio"]["mobile_present"] = true;
  document["modem"]["sims"] =
      Json::parse(R"([{"identifier": "/sim/0", "label": "Carrier · 1234", "pin": "4321", "locked": true}])");
  kavo_test::write_device(sandbox, document.dump());

  ASSERT_TRUE(os_actions::network::create_mobile_profile("Carrier", ""));
  EXPECT_EQ(setup_device(sandbox)["network"]["mobile_profiles"], Json::parse(R"([{"name": "Carrier", "apn": ""}])"));

  using os_actions::modem::unlock_mobile_sim_on;
  EXPECT_EQ(unlock_mobile_sim_on("/sim/0", secrets::SecretText("0000")),
            std::unexpected(std::string("the SIM PIN was not accepted")));
  EXPECT_EQ(setup_device(sandbox)["modem"]["sims"][0]["locked"], true);
  EXPECT_EQ(unlock_mobile_sim_on("/sim/9", secrets::SecretText("4321")),
            std::unexpected(std::string("no SIM has the identifier /sim/9")));
  // The right PIN comes last, since it clears the locked flag that the wrong PIN 0000 had to leave
  // set.
  ASSERT_TRUE(unlock_mobile_sim_on("/sim/0", secrets::SecretText("4321")));
  EXPECT_EQ(setup_device(sandbox)["modem"]["sims"][0]["locked"], false);
}

TEST(EnterpriseSetup, RefusesWhatCannotBeValidated) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, sim::default_document().dump());
  // Builds requests that differ only in the fields under test. Method 2 is the one that demands a
  // client certificate and key, as the TLS error below shows.
  auto configuration = [](std::string ca, std::uint8_t method, bool with_keys) {
    EnterpriseConfiguration c;
    c.profile_name = "Campus";
    c.ssid = "eduroam";
    c.identity = "ada";
    c.ca_certificate = std::move(ca);
    c.method = method;
    if (with_keys) {
      c.client_certificate = "/home/ada/client.pem";
      c.private_key = "/home/ada/client.key";
    }
    c.password = secrets::SecretText("secret");
    return c;
  };
  using os_actions::network::connect_enterprise_wifi;
  const auto no_ca = std::unexpected(std::string("an absolute CA certificate path is required"));
  EXPECT_EQ(connect_enterprise_wifi(configuration("", 0, false)), no_ca);
  EXPECT_EQ(connect_enterprise_wifi(configuration("certs/ca.pem", 0, false)), no_ca);
  EXPECT_EQ(connect_enterprise_wifi(configuration("/etc/ssl/ca.pem", 2, false)),
            std::unexpected(std::string("TLS needs both a client certificate and a private key")));
  // Checked before the accepted request, as that one creates the list; the three refusals must not
  // have left even an empty one.
  EXPECT_FALSE(setup_device(sandbox)["network"].contains("enterprise_profiles"));
  ASSERT_TRUE(connect_enterprise_wifi(configuration("/etc/ssl/ca.pem", 2, true)));
  auto saved = setup_device(sandbox)["network"]["enterprise_profiles"][0];
  EXPECT_EQ(saved["method"], 2);
  EXPECT_EQ(saved["with_password"], true);
  // The file records that a password was given, not the password itself.
  EXPECT_FALSE(saved.contains("password"));
}
