// Joining Wi-Fi networks against the simulated device: sealed passwords, the
// open row, one join per network, wiped passwords and profile sharing.

#include "network_fixture.hpp"

#include "panes/network/network_pane.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace settings::panes {
namespace {

using testing::DrivenPane;
using testing::Json;
using testing::NetworkDevice;

namespace wc = os_actions::wifi_continuity;

constexpr std::string_view studio = "Studio Loft 5G";
constexpr std::string_view studio_password = "north-light-studio";

// A pane whose workers ask the device's continuity service and count how
// often they do.
NetworkPane counting_requests(const std::shared_ptr<int>& count) {
  // The pane's function and the test share one counter through the shared pointer. It goes up
  // before the request is made, so failed requests count too; tests read it after settle().
  return NetworkPane([count](const wc::Request& request) {
    ++*count;
    return wc::wifi_continuity_command(request);
  });
}

struct Step {
  // A connect step presses the button on the network's row and ignores typed. A join step types
  // the password into the open row first and then presses its join button.
  enum Kind { connect, join } kind;
  std::string ssid;
  std::string typed;
};

TEST(WifiJoin, JoinsAgainstTheSimulatedDevice) {
  struct Case {
    std::string name;
    std::function<void(NetworkDevice&)> device;
    std::vector<Step> steps;
    std::string status;
    std::optional<std::string> open_row;
    // Lookups and seals both count. Connecting to a protected network costs one lookup, and a
    // successful join with a typed password adds one seal, making 2; a refused password is never
    // sealed, so that case stays at 1.
    int requests;
  };
  auto seal = [](std::string passphrase) {
    // The returned function keeps its own copy of the passphrase, since it runs long after seal
    // has returned. The inner lambda may capture by reference because it is used within the edit
    // call.
    return [passphrase](NetworkDevice& d) {
      d.edit([&](Json& j) {
        j["wifi_continuity"]["sealed"] = Json::array({{{"ssid", studio}, {"mode", 1}, {"passphrase", passphrase}}});
      });
    };
  };
  const std::vector<Case> cases = {
      {"no sealed password opens the row",
       [](NetworkDevice&) {},
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G.",
       std::string(studio),
       1},
      {"a typed password connects and is sealed",
       [](NetworkDevice&) {},
       {{Step::connect, std::string(studio), ""}, {Step::join, std::string(studio), std::string(studio_password)}},
       "Connected to Studio Loft 5G. Password sealed for your certified devices.",
       std::nullopt,
       2},
      {"a sealed password connects",
       seal(std::string(studio_password)),
       {{Step::connect, std::string(studio), ""}},
       "Connected to Studio Loft 5G. Used the sealed password from your certified devices.",
       std::nullopt,
       1},
      {"a stale sealed password opens the row",
       seal("last-years-password"),
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G. Shared password unavailable: the shared password was not accepted: the "
       "password for Studio Loft 5G was not accepted",
       std::string(studio),
       1},
      {"a lookup answered with sealed opens the row",
       [](NetworkDevice& d) {
         // "sealed" is no valid answer to a lookup. The pane must treat it as an error and ask for
         // the password, and the text "x" must not be used as one.
         d.edit([](Json& j) { j["wifi_continuity"]["replies"]["lookup"] = {{"answer", "sealed"}, {"text", "x"}}; });
       },
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G. Shared password unavailable: the Wi-Fi continuity service returned an "
       "invalid lookup reply",
       std::string(studio),
       1},
      {"a failing lookup gives its error as the reason",
       [](NetworkDevice& d) {
         // A fault makes the request itself fail, whereas an entry in replies is an answer that
         // arrives. Both must end with the row open and the reason in the status.
         d.edit([](Json& j) { j["faults"]["wifi_continuity.lookup"] = "the continuity agent is not running"; });
       },
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G. Shared password unavailable: the continuity agent is not running",
       std::string(studio),
       1},
      {"a failing seal still connects",
       [](NetworkDevice& d) {
         d.edit([](Json& j) {
           // The seal is asked for only after the connection stands, so its failure changes the
           // end of the status and not the outcome. Lookup and seal still make 2 requests.
           j["wifi_continuity"]["replies"]["seal"] = {{"answer", "failed"}, {"text", "no certified devices"}};
         });
       },
       {{Step::connect, std::string(studio), ""}, {Step::join, std::string(studio), std::string(studio_password)}},
       "Connected to Studio Loft 5G. Password could not be shared: no certified devices",
       std::nullopt,
       2},
      {"a wrong typed password fails",
       [](NetworkDevice&) {},
       {{Step::connect, std::string(studio), ""}, {Step::join, std::string(studio), "guessing"}},
       "Could not configure Studio Loft 5G: the password for Studio Loft 5G was not accepted",
       std::nullopt,
       1},
      {"an empty password field joins without a password",
       [](NetworkDevice&) {},
       {{Step::connect, std::string(studio), ""}, {Step::join, std::string(studio), ""}},
       "Could not configure Studio Loft 5G: a password is required for Studio Loft 5G",
       std::nullopt,
       1},
      {"an open network asks the continuity service nothing",
       [](NetworkDevice&) {},
       {{Step::connect, "Cafe Vela Guest", ""}},
       "Connected to Cafe Vela Guest.",
       std::nullopt,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    // The device is prepared before the pane's first sync, so the pane never sees it in another
    // state.
    c.device(device);
    auto requests = std::make_shared<int>(0);
    DrivenPane p(counting_requests(requests));
    p.sync();
    for (const auto& step : c.steps) {
      if (step.kind == Step::connect) {
        p.press("network.connect." + step.ssid);
      } else {
        p.type_password(step.ssid, step.typed);
        p.press("network.join." + step.ssid);
      }
      // Every step runs to its end before the next. A join step needs the row that the connect
      // step opens only once its lookup has come back.
      p.settle();
    }
    EXPECT_EQ(p.pane.shown_status(), c.status);
    EXPECT_EQ(p.open_row(), c.open_row);
    EXPECT_EQ(*requests, c.requests);
  }
}

TEST(WifiJoin, AJoinWhoseWorkerCannotStartFailsAndTheNextOneRuns) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  p.pane.use_workers(WorkerStarter::refusing_threads());
  p.press("network.connect.Cafe Vela Guest");
  // The first sync takes the press and fails to start a worker; the second brings that failure to
  // the page.
  p.sync();
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Could not configure Cafe Vela Guest: no worker thread could be started");

  // The same network is tried again with working threads. It would not connect if the failed
  // attempt had left it marked as being joined.
  p.pane.use_workers(WorkerStarter::holding(p.workers));
  p.press("network.connect.Cafe Vela Guest");
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "Connected to Cafe Vela Guest.");
}

TEST(WifiJoin, AJoinedNetworkIsActiveAndItsPasswordSealed) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  p.settle();
  // The buffer is fetched while the row is open and kept, because it can no longer be found
  // through the page once the row has closed.
  auto buffer = p.password_buffer("settings.network.password.Studio Loft 5G");
  ASSERT_NE(buffer, nullptr);
  p.type_password(studio, studio_password);
  p.press("network.join.Studio Loft 5G");
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connecting to Studio Loft 5G…");
  EXPECT_EQ(buffer->get(), "") << "the row's buffer is wiped as soon as the join starts";
  p.settle();
  auto network = device.network();
  // Studio Loft 5G is the second network in the device's list. The first one must not be active
  // beside it.
  EXPECT_TRUE(network["wifi_networks"][1]["active"]);
  EXPECT_FALSE(network["wifi_networks"][0]["active"]);
  EXPECT_EQ(device.document()["wifi_continuity"]["sealed"],
            Json::array({{{"ssid", studio}, {"mode", 1}, {"passphrase", studio_password}}}));
  EXPECT_EQ(testing::value_after(p.texts(), "Status"), "Connected to Studio Loft 5G");
}

TEST(WifiJoin, ARefusedPasswordIsNotOfferedAgain) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  p.settle();
  p.type_password(studio, "guessing");
  p.press("network.join.Studio Loft 5G");
  p.settle();
  EXPECT_EQ(p.pane.shown_status(),
            "Could not configure Studio Loft 5G: the password for Studio Loft 5G was not accepted");
  // The refused join closed the row, so this press starts a new lookup, which finds nothing sealed
  // and opens the row again.
  p.press("network.connect.Studio Loft 5G");
  p.settle();
  ASSERT_EQ(p.open_row(), std::string(studio));
  auto page = p.pane.fresh_page();
  const auto* field = kavo_test::find_control<kavo_ui::TextInput>(*page, "settings.network.password.Studio Loft 5G");
  ASSERT_NE(field, nullptr);
  // The widget's own text and the buffer behind it are checked separately, so the refused password
  // may remain in neither.
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->external_buffer()->get(), "");
}

TEST(WifiJoin, ConnectPressedTwiceStartsOneJoin) {
  NetworkDevice device;
  auto requests = std::make_shared<int>(0);
  DrivenPane p(counting_requests(requests));
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  // The first join is still waiting for its lookup and the row is not open yet, so this press must
  // neither start a second join nor count as closing the row.
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  EXPECT_EQ(p.workers->waiting(), 1u);
  p.settle();
  EXPECT_EQ(*requests, 1);
  EXPECT_EQ(p.pane.shown_status(), "Enter the password for Studio Loft 5G.");
}

TEST(WifiJoin, ConnectOnTheOpenRowClosesItAndStartsNothing) {
  NetworkDevice device;
  auto requests = std::make_shared<int>(0);
  DrivenPane p(counting_requests(requests));
  p.sync();
  // The row is opened directly, without a lookup, so the request count can stay at 0 to the end of
  // the test.
  p.open(std::string(studio));
  auto buffer = p.password_buffer("settings.network.password.Studio Loft 5G");
  ASSERT_NE(buffer, nullptr);
  p.type_password(studio, studio_password);
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  EXPECT_FALSE(p.open_row());
  EXPECT_EQ(p.workers->waiting(), 0u);
  EXPECT_EQ(buffer->get(), "");
  EXPECT_EQ(p.password_buffer("settings.network.password.Studio Loft 5G"), nullptr);
  // Letting everything run to its end shows that closing the row left no request behind to be made
  // later.
  p.settle();
  EXPECT_EQ(*requests, 0);
}

TEST(WifiJoin, SharingASavedProfile) {
  const struct {
    std::string name;
    // Null leaves the device's normal answer in place. Any other value replaces the service's
    // reply to share_profile, as the check on is_null() below decides.
    Json reply;
    std::string status;
  } cases[] = {
      {"the service answers with the profile's name",
       nullptr,
       "Harbour Lane is sealed for your certified devices. Device-specific profile settings were not shared."},
      {"an answer of the wrong kind",
       {{"answer", "password"}, {"text", "secret"}},
       "Could not configure saved Wi-Fi profile: the Wi-Fi continuity service returned an invalid profile reply"},
      {"a failed answer",
       {{"answer", "failed"}, {"text", "no certified devices"}},
       "Could not configure saved Wi-Fi profile: no certified devices"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    if (!c.reply.is_null()) {
      device.edit([&](Json& j) { j["wifi_continuity"]["replies"]["share_profile"] = c.reply; });
    }
    DrivenPane p;
    p.sync();
    p.press("network.profile.share.6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40");
    p.sync();
    // The worker has not run yet, so the profile's name in this text cannot come from the
    // service's answer.
    EXPECT_EQ(p.pane.shown_status(), "Sealing Harbour Lane for your devices…");
    p.settle();
    EXPECT_EQ(p.pane.shown_status(), c.status);
  }
}

} // namespace
} // namespace settings::panes
