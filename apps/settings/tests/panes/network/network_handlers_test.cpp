// The pane's own buttons and rows: the VPN app, the captive portal, worker
// results, the open Wi-Fi row and the password buffers.

#include "network_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace settings::panes {
namespace {

using testing::Json;
using testing::NetworkDevice;

using Pane = testing::DrivenPane;

// Lab is pressed before Office VPN, yet the recorded intents run Office VPN, Lab. When one sync
// takes in several presses, they are handled in the order of the device's vpn_connections list,
// not in the order they were made. Home sits between the two and was not pressed, so it adds no
// intent.
TEST(NetworkHandlers, TwoVpnAppButtonsInOneFrameOpenTheAppTwiceInRowOrder) {
  NetworkDevice device;
  device.edit_network(
      [](Json& n) { n["vpn_connections"] = Json::parse(R"([{"name":"Office VPN"},{"name":"Home"},{"name":"Lab"}])"); });
  Pane p;
  p.sync();
  p.press("network.vpn.wendo.Lab");
  p.press("network.vpn.wendo.Office VPN");
  p.settle();
  EXPECT_EQ(device.document()["tools"]["intents"], Json::parse(R"([{"kind":1,"argument":null,"connection":"Office VPN"},
                            {"kind":1,"argument":null,"connection":"Lab"}])"));
  p.sync();
  // A further sync without a new press must leave the count at two, which shows that a press is
  // used up when it is handled.
  EXPECT_EQ(device.document()["tools"]["intents"].size(), 2u) << "each press opens once";
}

TEST(NetworkHandlers, AFailingVpnSwitchReturnsAndIsLogged) {
  NetworkDevice device;
  device.fault("set_vpn_connection", "no secrets were provided");
  logging::Capture events;
  Pane p;
  p.sync();
  p.press("network.vpn.Office VPN");
  p.settle();
  // The key must read false again, its position before the press. If the failure did not put it
  // back, the switch would claim a connection the device refused.
  EXPECT_EQ(read_state_bool(p.pane.own_document(), kavo_ui::ObjId::root(), "network.vpn.Office VPN"), false);
  // While the page is there, a failed VPN switch goes to the log with its profile name, and the
  // status line stays empty.
  auto warnings = events.with_message("VPN action failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("profile"), "Office VPN");
  EXPECT_FALSE(p.pane.shown_status());
}

// A case without a line expects one opened address and no status; a case with a line expects that
// text and nothing opened. HTTP in capitals passes, so the scheme is matched without regard to
// case. A null address gets its own message, apart from the one for a wrong scheme.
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
      // Connectivity 2 is the state in which the page offers sign-in, so the press matches a
      // button a person could see.
      n["connectivity"] = 2;
      n["captive_portal_uri"] = c.uri;
    });
    Pane p;
    p.sync();
    p.press("network.captive_portal.open");
    p.settle();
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
  auto results = [&](const NetworkJob& job, NetworkJobOutcome outcome) {
    // The outcome is put in by hand, so no worker runs and the test alone decides which results
    // arrive and in what order. The pane acts on them at the next sync.
    p.pane.hand_over_job_end(job, std::move(outcome));
  };
  // Both a SIM and a Wi-Fi join can end in PasswordNeeded. The SIM job carries no network name, so
  // there is no row to open.
  results(NetworkJobKind::sim, PasswordNeeded{std::nullopt});
  p.sync();
  EXPECT_FALSE(p.pane.shown_status()) << "a SIM does not open a Wi-Fi row";
  EXPECT_FALSE(p.open_row());
  // Three results wait for a single sync, and each leaves a different trace: the join opens its
  // row, the failed mobile profile is logged, and the sealed profile, being last, supplies the
  // status text that remains.
  results(WifiJoinJob{"Studio Loft 5G"}, PasswordNeeded{"no sealed password"});
  results(NetworkJobKind::mobile_profile, Failed{"APN rejected"});
  results(NetworkJobKind::saved_wifi_profile, Sealed{"Harbour Lane"});
  p.sync();
  EXPECT_EQ(p.open_row(), "Studio Loft 5G");
  ASSERT_EQ(events.with_message("network pane operation failed").size(), 1u);
  EXPECT_EQ(*events.with_message("network pane operation failed")[0].field("subject"), "mobile profile");
  EXPECT_EQ(p.pane.shown_status(),
            "Harbour Lane is sealed for your certified devices. Device-specific profile settings were not shared.");
  // A successful join closes the row that the earlier result opened, and its detail is added after
  // "Connected to Studio Loft 5G."
  results(WifiJoinJob{"Studio Loft 5G"}, Connected{"Using the sealed password."});
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connected to Studio Loft 5G. Using the sealed password.");
  EXPECT_FALSE(p.open_row());
}

// "mobile profile" is also the subject a failed mobile job is logged under. If jobs or password
// buffers were told apart by plain text, a network with such a name would be taken for something
// else and its row would not open.
TEST(NetworkHandlers, ANetworkNamedLikeAJobKindOrABufferIsStillANetwork) {
  const std::vector<std::string> names = {
      "SIM", "mobile profile", "saved Wi-Fi profile", "enterprise Wi-Fi", "__mobile_pin"};
  NetworkDevice device;
  device.edit_network([&](Json& n) {
    for (const auto& name : names) {
      n["wifi_networks"].push_back({{"ssid", name}, {"signal", 3}, {"secured", true}, {"security", 2}});
    }
  });
  Pane p;
  p.sync();
  for (const auto& ssid : names) {
    SCOPED_TRACE(ssid);
    p.press("network.connect." + ssid);
    p.settle();
    EXPECT_EQ(p.workers->waiting(), 0u) << "the join ended";
    EXPECT_EQ(p.open_row(), ssid) << "its row opens for the password";
    EXPECT_EQ(p.pane.shown_status(), "Enter the password for " + ssid + ".");
    // Closes the row, so the next name starts with none open.
    p.open(std::nullopt);
  }
}

TEST(NetworkHandlers, OpeningAnotherRowWipesTheOldPassword) {
  NetworkDevice device;
  // The pane opens the row itself when a join needs a password, or follows
  // a row opened from outside.
  const std::vector<std::pair<const char*, std::function<void(Pane&)>>> openers = {
      {"by the pane",
       [](Pane& p) {
         p.pane.hand_over_job_end(WifiJoinJob{"Harbour Lane"}, network_job::PasswordNeeded{});
         p.sync();
       }},
      {"from outside", [](Pane& p) { p.open("Harbour Lane"); }},
  };
  for (const auto& [how, open_other] : openers) {
    SCOPED_TRACE(how);
    Pane p;
    p.sync();
    p.open("Studio Loft 5G");
    // The test keeps its own handle to the buffer, so it can still read the contents after the row
    // has closed and the pane has moved on.
    auto studio = p.password_buffer("settings.network.password.Studio Loft 5G");
    ASSERT_NE(studio, nullptr);
    p.type_password("Studio Loft 5G", "hunter22");
    ASSERT_EQ(studio->get(), "hunter22");
    open_other(p);
    EXPECT_EQ(p.open_row(), "Harbour Lane");
    EXPECT_EQ(studio->get(), "") << "the closed row's password is wiped";
    p.open("Studio Loft 5G");
    auto again = p.password_buffer("settings.network.password.Studio Loft 5G");
    // A reopened row must get a new buffer. An empty one alone would not show this, as the old
    // buffer was wiped too.
    EXPECT_NE(again, studio);
    EXPECT_EQ(again->get(), "") << "and not kept for later";
    p.type_password("Studio Loft 5G", "hunter22");
    // The key that starts a join on a closed row works as Cancel on the open one, so this press
    // must close the row and wipe the typed text, not connect.
    p.press("network.connect.Studio Loft 5G");
    p.sync();
    EXPECT_FALSE(p.open_row()) << "its Cancel closes the row";
    EXPECT_EQ(again->get(), "");
  }
}

TEST(NetworkHandlers, DroppingThePaneWipesTheOpenRowsPassword) {
  NetworkDevice device;
  // Declared outside the inner block so that it outlives the pane and can be read after the pane
  // is destroyed.
  SecretBuffer buffer;
  {
    Pane p;
    p.sync();
    p.open("Studio Loft 5G");
    buffer = p.password_buffer("settings.network.password.Studio Loft 5G");
    ASSERT_NE(buffer, nullptr);
    p.type_password("Studio Loft 5G", "correct horse");
    // Proves the password did reach the buffer; without this, the empty check at the end could
    // pass with nothing ever typed.
    ASSERT_EQ(buffer->get(), "correct horse");
  }
  EXPECT_EQ(buffer->get(), "");
}

} // namespace
} // namespace settings::panes
