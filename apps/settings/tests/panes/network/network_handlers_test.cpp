// The pane's own buttons and rows: the VPN app, the captive portal, worker
// results, the open Wi-Fi row and the password buffers.

#include "network_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/network/network_pane.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using testing::Json;
using testing::NetworkDevice;

using Pane = testing::DrivenPane;

TEST(NetworkHandlers, TwoVpnAppButtonsInOneFrameOpenTheAppTwiceInRowOrder) {
  NetworkDevice device;
  device.edit_network(
      [](Json& n) { n["vpn_connections"] = Json::parse(R"([{"name":"Office VPN"},{"name":"Home"},{"name":"Lab"}])"); });
  Pane p;
  p.sync();
  p.press("network.vpn.wendo.Lab");
  p.press("network.vpn.wendo.Office VPN");
  p.sync();
  EXPECT_EQ(device.document()["tools"]["intents"], Json::parse(R"([{"kind":1,"argument":null,"connection":"Office VPN"},
                            {"kind":1,"argument":null,"connection":"Lab"}])"));
  p.sync();
  EXPECT_EQ(device.document()["tools"]["intents"].size(), 2u) << "each press opens once";
}

TEST(NetworkHandlers, AFailingVpnSwitchReturnsAndIsLogged) {
  NetworkDevice device;
  device.fault("set_vpn_connection", "no secrets were provided");
  logging::Capture events;
  Pane p;
  p.sync();
  p.press("network.vpn.Office VPN");
  p.sync();
  EXPECT_EQ(read_state_bool(p.pane.own_document(), kavo_ui::ObjId::root(), "network.vpn.Office VPN"), false);
  auto warnings = events.with_message("VPN action failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("profile"), "Office VPN");
  EXPECT_FALSE(p.pane.shown_status());
}

TEST(NetworkHandlers, OnlyAWebAddressIsOpenedForSignIn) {
  const struct {
    Json uri;
    std::optional<std::string> line;
  } cases[] = {
      {"https://portal.example/login", std::nullopt},
      {"HTTP://portal.example/", std::nullopt},
      {"smb://portal.example/login", "Could not open network sign-in: the sign-in address is not a web address"},
      {nullptr, "Could not open network sign-in: no captive portal was detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri.dump());
    NetworkDevice device;
    device.edit_network([&](Json& n) {
      n["connectivity"] = 2;
      n["captive_portal_uri"] = c.uri;
    });
    Pane p;
    p.sync();
    p.press("network.captive_portal.open");
    p.sync();
    EXPECT_EQ(p.pane.shown_status(), c.line);
    auto opened = device.document()["portal"]["opened_uris"];
    EXPECT_EQ(opened.size(), c.line ? 0u : 1u);
  }
}

TEST(NetworkHandlers, WorkerResultsAreTakenInOrder) {
  NetworkDevice device;
  logging::Capture events;
  Pane p;
  p.sync();
  using namespace network_job;
  p.pane.job_results_tx.send({"SIM", PasswordNeeded{std::nullopt}});
  p.sync();
  EXPECT_FALSE(p.pane.shown_status()) << "a SIM does not open a Wi-Fi row";
  EXPECT_FALSE(p.pane.expanded_network);
  p.pane.job_results_tx.send({"Studio Loft 5G", PasswordNeeded{"no sealed password"}});
  p.pane.job_results_tx.send({"mobile profile", Failed{"APN rejected"}});
  p.pane.job_results_tx.send({"saved Wi-Fi profile", Sealed{"Harbour Lane"}});
  p.sync();
  EXPECT_EQ(p.pane.expanded_network, "Studio Loft 5G");
  ASSERT_EQ(events.with_message("network pane operation failed").size(), 1u);
  EXPECT_EQ(*events.with_message("network pane operation failed")[0].field("subject"), "mobile profile");
  EXPECT_EQ(p.pane.shown_status(),
            "Harbour Lane is sealed for your certified devices. Device-specific profile settings were not shared.");
  p.pane.job_results_tx.send({"Studio Loft 5G", Connected{"Using the sealed password."}});
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connected to Studio Loft 5G. Using the sealed password.");
  EXPECT_FALSE(p.pane.expanded_network);
}

TEST(NetworkHandlers, OpeningAnotherRowWipesTheOldPassword) {
  NetworkDevice device;
  Pane p;
  p.sync();
  p.pane.set_expanded(p.pane.own_document(), "A");
  auto a = p.pane.secret_buffers.at("A");
  a->set("hunter22");
  p.pane.set_expanded(p.pane.own_document(), "B");
  EXPECT_EQ(a->get(), "");
  EXPECT_FALSE(p.pane.secret_buffers.contains("A"));
  auto b = p.pane.secret_buffers.at("B");
  p.pane.set_expanded(p.pane.own_document(), std::nullopt);
  EXPECT_FALSE(p.pane.secret_buffers.contains("B"));
}

TEST(NetworkHandlers, DroppingThePaneWipesEveryPassword) {
  NetworkDevice device;
  SecretBuffer hotspot;
  SecretBuffer pin;
  {
    NetworkPane pane;
    hotspot = pane.hotspot_password;
    pin = pane.secret_buffers.at("__mobile_pin");
    hotspot->set("correct horse");
    pin->set("1234");
  }
  EXPECT_EQ(hotspot->get(), "");
  EXPECT_EQ(pin->get(), "");
}

} // namespace
} // namespace settings::panes
