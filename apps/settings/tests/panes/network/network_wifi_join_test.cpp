// Joining Wi-Fi networks against the simulated device: sealed passwords, the
// open row, one join per network, wiped passwords and profile sharing.

#include "network_fixture.hpp"

#include "panes/network/network_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace settings::panes {
namespace {

using testing::DrivenPane;
using testing::Json;
using testing::NetworkDevice;

namespace wc = os_actions::wifi_continuity;

constexpr std::string_view studio = "Studio Loft 5G";
constexpr std::string_view studio_password = "north-light-studio";

// Counts the continuity requests the pane's workers make.
std::shared_ptr<std::atomic<int>> count_requests(NetworkPane& pane) {
  auto count = std::make_shared<std::atomic<int>>(0);
  auto inner = pane.wifi_continuity;
  pane.wifi_continuity = std::make_shared<const WifiContinuity>([count, inner](const wc::Request& request) {
    ++*count;
    return (*inner)(request);
  });
  return count;
}

void type_password(NetworkPane& pane, std::string_view ssid, std::string_view password) {
  pane.secret_buffers.at(std::string(ssid))->set(password);
}

struct Step {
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
    int requests;
  };
  auto seal = [](std::string passphrase) {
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
         d.edit([](Json& j) { j["wifi_continuity"]["replies"]["lookup"] = {{"answer", "sealed"}, {"text", "x"}}; });
       },
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G. Shared password unavailable: the Wi-Fi continuity service returned an "
       "invalid lookup reply",
       std::string(studio),
       1},
      {"a failing lookup gives its error as the reason",
       [](NetworkDevice& d) {
         d.edit([](Json& j) { j["faults"]["wifi_continuity.lookup"] = "the continuity agent is not running"; });
       },
       {{Step::connect, std::string(studio), ""}},
       "Enter the password for Studio Loft 5G. Shared password unavailable: the continuity agent is not running",
       std::string(studio),
       1},
      {"a failing seal still connects",
       [](NetworkDevice& d) {
         d.edit([](Json& j) {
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
    c.device(device);
    DrivenPane p;
    auto requests = count_requests(p.pane);
    p.sync();
    for (const auto& step : c.steps) {
      if (step.kind == Step::connect) {
        p.press("network.connect." + step.ssid);
      } else {
        type_password(p.pane, step.ssid, step.typed);
        p.press("network.join." + step.ssid);
      }
      ASSERT_TRUE(p.joins_settle());
    }
    EXPECT_EQ(p.pane.shown_status(), c.status);
    EXPECT_EQ(p.pane.expanded_network, c.open_row);
    EXPECT_EQ(*requests, c.requests);
  }
}

TEST(WifiJoin, AJoinWhoseWorkerCannotStartFailsAndTheNextOneRuns) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  p.pane.use_workers(WorkerStarter::refusing_threads());
  p.press("network.connect.Cafe Vela Guest");
  p.sync();
  ASSERT_TRUE(p.joins_settle());
  EXPECT_EQ(p.pane.shown_status(), "Could not configure Cafe Vela Guest: no worker thread could be started");

  p.pane.use_workers(WorkerStarter());
  p.press("network.connect.Cafe Vela Guest");
  ASSERT_TRUE(p.joins_settle());
  EXPECT_EQ(p.pane.shown_status(), "Connected to Cafe Vela Guest.");
}

TEST(WifiJoin, AJoinedNetworkIsActiveAndItsPasswordSealed) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  ASSERT_TRUE(p.joins_settle());
  auto buffer = p.pane.secret_buffers.at(std::string(studio));
  buffer->set(studio_password);
  p.press("network.join.Studio Loft 5G");
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connecting to Studio Loft 5G…");
  EXPECT_EQ(buffer->get(), "") << "the row's buffer is wiped as soon as the join starts";
  ASSERT_TRUE(p.joins_settle());
  auto network = device.network();
  EXPECT_TRUE(network["wifi_networks"][1]["active"]);
  EXPECT_FALSE(network["wifi_networks"][0]["active"]);
  EXPECT_EQ(device.document()["wifi_continuity"]["sealed"],
            Json::array({{{"ssid", studio}, {"mode", 1}, {"passphrase", studio_password}}}));
  auto texts = testing::page_texts(*p.pane.view());
  EXPECT_EQ(testing::value_after(texts, "Status"), "Connected to Studio Loft 5G");
}

TEST(WifiJoin, ThePasswordHandedToAJoinLeavesOnlyZeroBytes) {
  for (bool right : {true, false}) {
    NetworkDevice device;
    DrivenPane p;
    p.sync();
    std::optional<secrets::SecretText> copy(secrets::SecretText(right ? studio_password : "guessing"));
    p.pane.start_wifi_join(std::string(studio), 2, std::move(copy), false);
    ASSERT_TRUE(copy);
    auto storage = copy->storage();
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](char c) { return c == '\0'; })) << right;
    ASSERT_TRUE(p.joins_settle());
  }
}

TEST(WifiJoin, ConnectPressedTwiceStartsOneJoin) {
  NetworkDevice device;
  DrivenPane p;
  auto requests = std::make_shared<std::atomic<int>>(0);
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  p.pane.wifi_continuity = std::make_shared<const WifiContinuity>([requests, released](const wc::Request&) {
    ++*requests;
    released.wait();
    return std::expected<wc::Reply, std::string>(wc::reply::NotFound{});
  });
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  EXPECT_EQ(p.pane.pending_joins, std::vector<std::string>{std::string(studio)});
  release->set_value();
  ASSERT_TRUE(p.joins_settle());
  EXPECT_EQ(*requests, 1);
  EXPECT_EQ(p.pane.shown_status(), "Enter the password for Studio Loft 5G.");
}

TEST(WifiJoin, ConnectOnTheOpenRowClosesItAndStartsNothing) {
  NetworkDevice device;
  DrivenPane p;
  auto requests = count_requests(p.pane);
  p.sync();
  p.pane.set_expanded(p.pane.own_document(), std::string(studio));
  p.press("network.connect.Studio Loft 5G");
  p.sync();
  EXPECT_FALSE(p.pane.expanded_network);
  EXPECT_TRUE(p.pane.pending_joins.empty());
  EXPECT_FALSE(p.pane.secret_buffers.contains(std::string(studio)));
  EXPECT_EQ(*requests, 0);
}

TEST(WifiJoin, SharingASavedProfile) {
  const struct {
    std::string name;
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
    const std::string sealing = "Sealing Harbour Lane for your devices…";
    if (p.pane.shown_status() == sealing) {
      ASSERT_TRUE(p.sync_until([&](const NetworkPane& pane) { return pane.shown_status() != sealing; }));
    }
    EXPECT_EQ(p.pane.shown_status(), c.status);
  }
}

} // namespace
} // namespace settings::panes
