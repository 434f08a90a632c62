/*
 * Runs the Wi-Fi continuity command and the Wi-Fi connect call against a simulated device that
 * lives as a JSON file in a temporary sandbox. A test writes the device first, then issues
 * requests, which read that file and record their effects in it. Replies are flattened to short
 * texts so they compare as strings, and the file is read back where the stored state matters as
 * well as the answer. The last test uses the same device for connecting, with the network's own
 * password as the reference.
 */
#include <os_actions/network.hpp>
#include <os_actions/wifi_continuity.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace wc = os_actions::wifi_continuity;
using sim::Json;

// Parses the file afresh on each call, so it shows what the commands have written so far; a value
// kept from an earlier call does not follow later changes.
Json read_continuity_device(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
}

// The reply as a short text, so a table can name what it expects.
std::string described(const std::expected<wc::Reply, std::string>& answer) {
  // An error here means the command gave no reply at all. It gets the prefix "error: ", while a
  // reply that reports failure reads "failed: ", so a table can tell the two apart.
  if (!answer) {
    return "error: " + answer.error();
  }
  return std::visit(
      [](const auto& reply) -> std::string {
        using T = std::decay_t<decltype(reply)>;
        // The branches are chosen at compile time for each alternative of the variant. The last
        // one takes whatever is left, so a new alternative with a text member would silently read
        // as "failed: " until it gets its own branch.
        if constexpr (std::is_same_v<T, wc::reply::Password>) {
          return "password: " + std::string(reply.text.view());
        } else if constexpr (std::is_same_v<T, wc::reply::NotFound>) {
          return "not found";
        } else if constexpr (std::is_same_v<T, wc::reply::Sealed>) {
          return "sealed: " + reply.text;
        } else {
          return "failed: " + reply.text;
        }
      },
      *answer);
}

// The uuid ending a profile's entry leads to its name, and that name equals the ssid of a network:
// 6f1c2a8e-0000 gives Harbour Lane and so lanterns-at-dusk. The ethernet profile is there for the
// refusal case. Harbour Lane must stay first, because the connect test reads entry 0.
const Json continuity_network = Json::parse(R"({
  "wifi_networks": [
    {"ssid": "Harbour Lane", "secured": true, "security": 1, "password": "lanterns-at-dusk"},
    {"ssid": "Studio Loft 5G", "secured": true, "security": 2, "password": "north-light"}
  ],
  "saved_profiles": [
    {"name": "Harbour Lane", "uuid": "6f1c2a8e-0000", "kind": "802-11-wireless"},
    {"name": "Wired connection 1", "uuid": "c3e0b5d2-0000", "kind": "802-3-ethernet"}
  ]})");

} // namespace

TEST(WifiContinuity, AnswersEachRequestFromTheSealedStore) {
  struct Case {
    std::string name;
    Json continuity;
    Json faults;
    wc::Request request;
    std::string want;
  };
  // The nested braces build an array holding one object. Its mode is 0 although the fixture lists
  // security 1 for the same network, so the two numbers must not be taken for one another.
  const Json stored = {{"sealed", {{{"ssid", "Harbour Lane"}, {"mode", 0}, {"passphrase", "lanterns-at-dusk"}}}}};
  std::vector<Case> cases;
  cases.push_back({"a sealed password is found",
                   stored,
                   Json::object(),
                   wc::request::Lookup{"Harbour Lane", 0},
                   "password: lanterns-at-dusk"});
  cases.push_back({"another security mode is not the same password",
                   stored,
                   Json::object(),
                   wc::request::Lookup{"Harbour Lane", 1},
                   "not found"});
  cases.push_back({"an unknown network", stored, Json::object(), wc::request::Lookup{"Elsewhere", 0}, "not found"});
  cases.push_back({"a seal answers with the network's name",
                   Json::object(),
                   Json::object(),
                   wc::request::Seal{"Studio Loft 5G", secrets::SecretText("north-light"), 1},
                   "sealed: Studio Loft 5G"});
  cases.push_back({"sharing answers with the profile's name",
                   Json::object(),
                   Json::object(),
                   wc::request::ShareProfile{"6f1c2a8e-0000"},
                   "sealed: Harbour Lane"});
  cases.push_back({"sharing a profile that is not Wi-Fi fails",
                   Json::object(),
                   Json::object(),
                   wc::request::ShareProfile{"c3e0b5d2-0000"},
                   "failed: no saved Wi-Fi profile has the uuid c3e0b5d2-0000"});
  // This section holds no sealed passwords, so the answer can only come from the script. A lookup
  // answered with "sealed" shows that the scripted kind is passed on even when it does not suit
  // the request.
  cases.push_back({"a scripted reply of the wrong kind",
                   {{"replies", {{"lookup", {{"answer", "sealed"}, {"text", "Harbour Lane"}}}}}},
                   Json::object(),
                   wc::request::Lookup{"Harbour Lane", 0},
                   "sealed: Harbour Lane"});
  cases.push_back({"a scripted failed answer",
                   {{"replies", {{"seal", {{"answer", "failed"}, {"text", "no certified devices"}}}}}},
                   Json::object(),
                   wc::request::Seal{"Harbour Lane", secrets::SecretText("x"), 0},
                   "failed: no certified devices"});
  // The password is stored and would be found, which proves that the fault takes precedence over
  // the store.
  cases.push_back({"the command itself failing",
                   stored,
                   {{"wifi_continuity.lookup", "the continuity agent is not running"}},
                   wc::request::Lookup{"Harbour Lane", 0},
                   "error: the continuity agent is not running"});
  for (const auto& c : cases) {
    // Each case gets its own sandbox, so a password sealed by one case cannot be found by the
    // next.
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(
        sandbox, Json{{"network", continuity_network}, {"wifi_continuity", c.continuity}, {"faults", c.faults}}.dump());
    EXPECT_EQ(described(wc::wifi_continuity_command(c.request)), c.want) << c.name;
  }
}

TEST(WifiContinuity, SealingStoresThePassphraseForALaterLookup) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, Json{{"network", continuity_network}}.dump());
  ASSERT_EQ(described(wc::wifi_continuity_command(wc::request::Seal{"Harbour Lane", secrets::SecretText("old"), 0})),
            "sealed: Harbour Lane");
  // The second seal has the same ssid and mode as the first and must replace its passphrase, not
  // add an entry beside it.
  ASSERT_EQ(described(wc::wifi_continuity_command(wc::request::Seal{"Harbour Lane", secrets::SecretText("new"), 0})),
            "sealed: Harbour Lane");
  // Comparing the whole array also catches a leftover entry with "old", which a lookup alone might
  // not reveal.
  EXPECT_EQ(read_continuity_device(sandbox)["wifi_continuity"]["sealed"],
            Json::parse(R"([{"ssid": "Harbour Lane", "mode": 0, "passphrase": "new"}])"));
  EXPECT_EQ(described(wc::wifi_continuity_command(wc::request::Lookup{"Harbour Lane", 0})), "password: new");
}

TEST(WifiContinuity, SharingAProfileSealsItsNetworkPassword) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, Json{{"network", continuity_network}}.dump());
  ASSERT_EQ(described(wc::wifi_continuity_command(wc::request::ShareProfile{"6f1c2a8e-0000"})), "sealed: Harbour Lane");
  auto continuity = read_continuity_device(sandbox)["wifi_continuity"];
  EXPECT_EQ(continuity["shared_profiles"], Json::array({"6f1c2a8e-0000"}));
  // The request carried only a uuid, so the password found here was taken from the device's
  // network list.
  EXPECT_EQ(described(wc::wifi_continuity_command(wc::request::Lookup{"Harbour Lane", 0})),
            "password: lanterns-at-dusk");
}

// Each thread seals a different ssid. If two threads read the device file and wrote it back
// without excluding each other, one entry would be lost and the count would fall below 8.
TEST(WifiContinuity, ServesRequestsFromManyThreads) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, Json{{"network", continuity_network}}.dump());
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value, because the loop changes it while the threads are running.
    workers.emplace_back([i] {
      (void)wc::wifi_continuity_command(wc::request::Seal{"net " + std::to_string(i), secrets::SecretText("pass"), 0});
    });
  }
  // All the threads must finish before the file is read, and destroying a thread that is still
  // joinable would end the process.
  for (auto& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(read_continuity_device(sandbox)["wifi_continuity"]["sealed"].size(), 8u);
}

TEST(ConnectWifi, AcceptsOnlyTheNetworksCurrentPassword) {
  struct Case {
    std::string name;
    std::optional<std::string> password;
    std::expected<void, std::string> want;
  };
  // The empty braces in the first case make an expected without an error, which stands for
  // success.
  const std::vector<Case> cases = {
      {"the right password", "lanterns-at-dusk", {}},
      {"a stale password", "an-old-password", std::unexpected("the password for Harbour Lane was not accepted")},
      {"no password", std::nullopt, std::unexpected("a password is required for Harbour Lane")},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, Json{{"network", continuity_network}}.dump());
    EXPECT_EQ(os_actions::network::connect_wifi("Harbour Lane", c.password), c.want) << c.name;
    // The fixture has no "active" key, so the default of false stands for a network that was never
    // joined. A refused password must leave it that way.
    EXPECT_EQ(read_continuity_device(sandbox)["network"]["wifi_networks"][0].value("active", false), c.want.has_value())
        << c.name;
  }
}
