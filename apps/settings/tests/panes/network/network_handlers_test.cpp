// The pane's own buttons and rows: the VPN app, the captive portal, worker
// results, the open Wi-Fi row and the password buffers.

#include "network_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <functional>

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
  p.pane.job_results_tx.send({NetworkJobKind::sim, PasswordNeeded{std::nullopt}});
  p.sync();
  EXPECT_FALSE(p.pane.shown_status()) << "a SIM does not open a Wi-Fi row";
  EXPECT_FALSE(p.pane.expanded_network);
  p.pane.job_results_tx.send({WifiJoinJob{"Studio Loft 5G"}, PasswordNeeded{"no sealed password"}});
  p.pane.job_results_tx.send({NetworkJobKind::mobile_profile, Failed{"APN rejected"}});
  p.pane.job_results_tx.send({NetworkJobKind::saved_wifi_profile, Sealed{"Harbour Lane"}});
  p.sync();
  EXPECT_EQ(p.pane.expanded_network, "Studio Loft 5G");
  ASSERT_EQ(events.with_message("network pane operation failed").size(), 1u);
  EXPECT_EQ(*events.with_message("network pane operation failed")[0].field("subject"), "mobile profile");
  EXPECT_EQ(p.pane.shown_status(),
            "Harbour Lane is sealed for your certified devices. Device-specific profile settings were not shared.");
  p.pane.job_results_tx.send({WifiJoinJob{"Studio Loft 5G"}, Connected{"Using the sealed password."}});
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connected to Studio Loft 5G. Using the sealed password.");
  EXPECT_FALSE(p.pane.expanded_network);
}

TEST(NetworkHandlers, ANetworkNamedLikeAJobKindOrABufferIsStillANetwork) {
  NetworkDevice device;
  Pane p;
  p.sync();
  using namespace network_job;
  for (const std::string ssid : {"SIM", "mobile profile", "saved Wi-Fi profile", "enterprise Wi-Fi"}) {
    SCOPED_TRACE(ssid);
    p.pane.pending_joins = {ssid};
    p.pane.job_results_tx.send({WifiJoinJob{ssid}, PasswordNeeded{std::nullopt}});
    p.sync();
    EXPECT_TRUE(p.pane.pending_joins.empty()) << "the join ended";
    EXPECT_EQ(p.pane.expanded_network, ssid) << "its row opens for the password";
    EXPECT_EQ(p.pane.shown_status(), "Enter the password for " + ssid + ".");
    p.pane.set_expanded(p.pane.own_document(), std::nullopt);
  }

  p.pane.mobile_pin->set("1234");
  p.pane.set_expanded(p.pane.own_document(), "__mobile_pin");
  auto row = p.pane.secret_buffers.at("__mobile_pin");
  EXPECT_NE(row, p.pane.mobile_pin);
  row->set("hunter22");
  p.pane.set_expanded(p.pane.own_document(), std::nullopt);
  EXPECT_EQ(row->get(), "") << "closing the row wipes its password";
  EXPECT_EQ(p.pane.mobile_pin->get(), "1234") << "and leaves the PIN alone";
}

TEST(NetworkHandlers, OpeningAnotherRowWipesTheOldPassword) {
  NetworkDevice device;
  // The pane opens the row itself, or follows a row opened from outside.
  const std::vector<std::pair<const char*, std::function<void(Pane&)>>> openers = {
      {"by the pane", [](Pane& p) { p.pane.set_expanded(p.pane.own_document(), "B"); }},
      {"from outside",
       [](Pane& p) {
         put_state_string(p.pane.own_document(), network_keys::expanded, "B");
         p.sync();
       }},
  };
  for (const auto& [how, open_b] : openers) {
    SCOPED_TRACE(how);
    Pane p;
    p.sync();
    p.pane.set_expanded(p.pane.own_document(), "A");
    auto a = p.pane.secret_buffers.at("A");
    a->set("hunter22");
    open_b(p);
    EXPECT_EQ(p.pane.expanded_network, "B");
    EXPECT_EQ(a->get(), "");
    EXPECT_FALSE(p.pane.secret_buffers.contains("A"));
    ASSERT_TRUE(p.pane.secret_buffers.contains("B"));
    p.pane.set_expanded(p.pane.own_document(), std::nullopt);
    EXPECT_FALSE(p.pane.secret_buffers.contains("B"));
  }
}

TEST(NetworkHandlers, DroppingThePaneWipesEveryPassword) {
  NetworkDevice device;
  SecretBuffer hotspot;
  SecretBuffer pin;
  {
    NetworkPane pane;
    hotspot = pane.hotspot_password;
    pin = pane.mobile_pin;
    hotspot->set("correct horse");
    pin->set("1234");
  }
  EXPECT_EQ(hotspot->get(), "");
  EXPECT_EQ(pin->get(), "");
}

} // namespace
} // namespace settings::panes
