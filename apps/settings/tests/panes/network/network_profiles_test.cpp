// Saved profiles against the simulated device: list parsing, IPv4 apply,
// the connection policy, automatic connection and forgetting.

#include "network_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using testing::DrivenPane;
using testing::Json;
using testing::NetworkDevice;

// Harbour Lane, entry 0 of the device's saved_profiles. The wired uuid below is entry 1, "Wired
// connection 1". Tests use the uuid in state keys and the index to read the device, so the two
// must stay in step.
constexpr std::string_view wifi_uuid = "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40";
constexpr std::string_view wired_uuid = "c3e0b5d2-91a4-4f6e-8b27-5a0d3c9e4f18";

// Puts an editor's value into the pane's state without a sync, so several fields can be filled in
// before one press applies them all.
void put(DrivenPane& p, const std::string& key, kavo_ui::ScalarValue value) {
  ASSERT_TRUE(p.pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value)));
}

std::string servers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += (i > 1 ? "," : "") + std::string("10.0.0.") + std::to_string(i);
  }
  return text;
}

Json profile_settings_of(const NetworkDevice& device, std::size_t index) {
  return device.network()["saved_profiles"][index]["settings"];
}

TEST(ProfileLists, SplitTrimAndKeepTheFirstSeventeenPieces) {
  std::vector<std::string> seventeen;
  for (int i = 1; i <= 17; ++i) {
    seventeen.push_back("10.0.0." + std::to_string(i));
  }
  const struct {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {" 1.1.1.1, ,9.9.9.9,", {"1.1.1.1", "9.9.9.9"}},
      {servers(20), seventeen},
      {"", {}},
      {std::string(17, ',') + "1.1.1.1", {}},
      {"\u00a01.1.1.1\u2003", {"1.1.1.1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_address_list(c.text), c.want) << c.text;
  }
}

TEST(ProfileIpv4, AppliesWhatTheEditorHolds) {
  const struct {
    std::string name;
    std::function<void(NetworkDevice&)> device;
    std::string address, gateway, dns;
    std::string status;
    // What the device must hold afterwards. For the refused address this is the profile's earlier
    // state, automatic and with empty lists, so a refusal must leave nothing half applied.
    Json ipv4;
  } cases[] = {
      {"blank pieces are dropped",
       [](NetworkDevice&) {},
       "192.0.2.10/24",
       "192.0.2.1",
       " 1.1.1.1, ,9.9.9.9,",
       "Applied IP settings to Wired connection 1.",
       {{"automatic", false},
        {"addresses", {"192.0.2.10/24"}},
        {"gateway", "192.0.2.1"},
        {"dns", {"1.1.1.1", "9.9.9.9"}}}},
      {"a gateway of spaces is none",
       [](NetworkDevice&) {},
       "192.0.2.10/24",
       "   ",
       "",
       "Applied IP settings to Wired connection 1.",
       {{"automatic", false}, {"addresses", {"192.0.2.10/24"}}, {"gateway", nullptr}, {"dns", Json::array()}}},
      {"the service refuses an address",
       [](NetworkDevice&) {},
       "192.0.2.10",
       "",
       "",
       "IP settings were not applied: invalid IPv4 address with prefix '192.0.2.10'",
       {{"automatic", true}, {"addresses", Json::array()}, {"gateway", nullptr}, {"dns", Json::array()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    c.device(device);
    DrivenPane p;
    p.sync();
    // The keys contain the profile's uuid, so what is typed for one profile can't end up in
    // another.
    const std::string prefix = "network.ipv4." + std::string(wired_uuid) + ".";
    put(p, prefix + "automatic", false);
    put(p, prefix + "address", c.address);
    put(p, prefix + "gateway", c.gateway);
    put(p, prefix + "dns", c.dns);
    p.press(prefix + "apply");
    p.sync();
    // After one sync the job has started but not ended, so the page names the work in progress.
    // The settle below then replaces this text with the outcome.
    EXPECT_EQ(p.pane.shown_status(), "Applying IP settings to Wired connection 1…");
    p.settle();
    EXPECT_EQ(p.pane.shown_status(), c.status);
    EXPECT_EQ(profile_settings_of(device, 1)["ipv4"], c.ipv4);
  }
}

// Follows the limit all the way to the device: the surplus servers are left off and the rest are
// still applied, instead of the whole list being refused.
TEST(ProfileIpv4, TwentyServersSendTheFirstSeventeen) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  put(p, "network.ipv4." + std::string(wired_uuid) + ".dns", servers(20));
  p.press("network.ipv4." + std::string(wired_uuid) + ".apply");
  p.settle();
  EXPECT_EQ(profile_settings_of(device, 1)["ipv4"]["dns"].size(), 17u);
}

TEST(ProfileIpv4, AnUnreadableProfileSendsNothing) {
  NetworkDevice device;
  // A text stands where an object is expected, so the profile is listed but its IPv4 settings
  // can't be read. The key is pressed directly, as the page has no Apply button in this state.
  device.edit_network([](Json& n) { n["saved_profiles"][1]["settings"]["ipv4"] = "manual (shared)"; });
  auto before = device.document();
  DrivenPane p;
  p.sync();
  p.press("network.ipv4." + std::string(wired_uuid) + ".apply");
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "IP settings were not applied because the profile could not be read safely.");
  // Compares the whole device document, so a change anywhere on the device would fail the test,
  // not just one in this profile.
  EXPECT_EQ(device.document(), before);
}

// Covers two ways for a job to end without a result: no thread could be started, or the worker
// went away without an answer. Both must end in a status text, or the page would say "Applying…"
// for good.
TEST(ProfileIpv4, AnApplyWhoseWorkerEndsWithoutAnAnswerFails) {
  const struct {
    const char* name;
    WorkerStarter starter;
    std::string status;
  } cases[] = {
      {"no thread",
       WorkerStarter::refusing_threads(),
       "IP settings were not applied: no worker thread could be started"},
      {"no answer", WorkerStarter::dropping_results(), "IP settings were not applied: worker stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    DrivenPane p;
    p.sync();
    // Swapped in after the first sync, so that the apply is the work that meets the failing
    // starter.
    p.pane.use_workers(c.starter);
    p.press("network.ipv4." + std::string(wired_uuid) + ".apply");
    p.sync();
    p.sync();
    EXPECT_EQ(p.pane.shown_status(), c.status);
    // Goes back to workers that can finish and presses the same key again. A pane that still
    // believed the first apply was running would ignore this press.
    p.pane.use_workers(WorkerStarter::holding(p.workers));
    p.press("network.ipv4." + std::string(wired_uuid) + ".apply");
    p.settle();
    EXPECT_EQ(p.pane.shown_status(), "Applied IP settings to Wired connection 1.") << "the next apply runs";
  }
}

// The patch names the profile and adds just the values that were readable and differ from the
// device. An unreadable "sometimes" keeps the metered choice out while mac and proxy still go. A
// proxy of two spaces counts as none, so it is no change. With no change at all, one call is still
// made, holding the uuid alone.
TEST(ProfilePolicy, SendsOnlyReadableChangedValues) {
  const struct {
    std::string name;
    std::function<void(Json& settings)> device;
    std::string metered, mac, proxy;
    std::string status;
    Json patches;
  } cases[] = {
      {"no change still calls once",
       [](Json&) {},
       "Automatic",
       "Stable per network",
       "",
       "Applied advanced policy to Harbour Lane.",
       Json::parse(R"([{"uuid": "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"}])")},
      {"a changed metered value",
       [](Json&) {},
       "Metered",
       "Stable per network",
       "  ",
       "Applied advanced policy to Harbour Lane.",
       Json::parse(R"([{"uuid": "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40", "metered": "metered"}])")},
      {"Metered on an unreadable metered value",
       [](Json& s) { s["metered"] = "sometimes"; },
       "Metered",
       "Random each connection",
       "https://proxy.example.com/proxy.pac",
       "Applied advanced policy to Harbour Lane.",
       Json::parse(R"([{"uuid": "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40", "mac": "random",
                        "proxy": "https://proxy.example.com/proxy.pac"}])")},
      {"an unreadable proxy is left alone",
       [](Json& s) { s.erase("proxy"); },
       "Automatic",
       "Stable per network",
       "https://proxy.example.com/proxy.pac",
       "Applied advanced policy to Harbour Lane.",
       Json::parse(R"([{"uuid": "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"}])")},
      {"settings that cannot be read send nothing",
       [](Json& s) { s = "locked"; },
       "Metered",
       "Stable per network",
       "",
       "Policy was not applied because NetworkManager's current values could not be read.",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    // The settings are passed by reference, so a case can change one value, erase it, or replace
    // the whole object with a text.
    device.edit_network([&](Json& n) { c.device(n["saved_profiles"][0]["settings"]); });
    DrivenPane p;
    p.sync();
    p.press("network.advanced");
    p.sync();
    const std::string uuid(wifi_uuid);
    put(p, "network.profile.metered." + uuid, c.metered);
    put(p, "network.profile.mac." + uuid, c.mac);
    put(p, "network.profile.proxy." + uuid, c.proxy);
    p.press("network.profile.policy." + uuid);
    p.settle();
    EXPECT_EQ(p.pane.shown_status(), c.status);
    // With no call made, the device has no policy_patches entry and the default, a null value, is
    // compared. That matches the nullptr of the last case and differs from an empty list.
    EXPECT_EQ(device.network().value("policy_patches", Json()), c.patches);
  }
}

TEST(ProfilePolicy, AFailingCallIsReported) {
  NetworkDevice device;
  device.fault("configure_connection_policy_patch", "the connection is read-only");
  DrivenPane p;
  p.sync();
  // No field was changed, but applying makes its call even then, so the fault is still reached.
  p.press("network.profile.policy." + std::string(wifi_uuid));
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "Policy was not applied: the connection is read-only");
}

TEST(ProfileSwitches, AutoconnectAndForgetChangeTheDevice) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  const std::string uuid(wifi_uuid);
  put(p, "network.profile.autoconnect." + uuid, false);
  p.settle();
  EXPECT_EQ(device.network()["saved_profiles"][0]["autoconnect"], false);
  // A successful switch says nothing, since its new position is the answer. Forgetting removes the
  // row, so that one does report.
  EXPECT_FALSE(p.pane.shown_status());
  p.press("network.profile.forget." + uuid);
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "Forgot Harbour Lane.");
  // The one left is the wired profile, yet the page says there are no saved Wi-Fi networks: that
  // text depends on the Wi-Fi profiles and not on the list being empty.
  EXPECT_EQ(device.network()["saved_profiles"].size(), 1u);
  auto texts = p.texts();
  EXPECT_TRUE(testing::shows(texts, "No saved Wi-Fi networks."));
}

TEST(ProfileSwitches, AFailingAutoconnectSwitchReturns) {
  NetworkDevice device;
  device.fault("set_network_autoconnect", "permission denied");
  DrivenPane p;
  p.sync();
  const std::string key = "network.profile.autoconnect." + std::string(wifi_uuid);
  put(p, key, false);
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "Could not update Harbour Lane: permission denied");
  // The switch returns to true, the value the device still has. Unlike a failing VPN switch, this
  // one also tells the reason in the status line.
  EXPECT_EQ(read_state_bool(p.pane.own_document(), kavo_ui::ObjId::root(), key), true);
}

TEST(ProfileChoice, ALabelPicksTheEditedProfile) {
  NetworkDevice device;
  device.edit_network([](Json& n) {
    auto second = n["saved_profiles"][0];
    second["uuid"] = "0b9d7e21-5c3a-4d8e-b1f2-9a8c7d6e5f40";
    n["saved_profiles"].push_back(second);
  });
  DrivenPane p;
  p.sync();
  p.press("network.advanced");
  p.sync();
  // The policy editor applies to the profile it shows.
  auto edits = [&](std::string_view uuid) {
    auto page = p.pane.fresh_page();
    return testing::find_control<kavo_ui::Button>(*page, "settings.network.profile.policy." + std::string(uuid)) !=
           nullptr;
  };
  ASSERT_TRUE(edits(wifi_uuid));
  // The choice is stored as the label a person sees, so the pane has to find the profile again
  // from that text. The eight characters of the uuid decide between two profiles with the same
  // name.
  put(p, "network.advanced.profile", "Harbour Lane · 0b9d7e21");
  p.sync();
  EXPECT_TRUE(edits("0b9d7e21-5c3a-4d8e-b1f2-9a8c7d6e5f40"));
  EXPECT_FALSE(edits(wifi_uuid));
  // A label that matches no profile must be ignored. The editor stays on the second profile and
  // does not fall back to the first, where the next apply would change the wrong one.
  put(p, "network.advanced.profile", "Nowhere · 00000000");
  p.sync();
  EXPECT_TRUE(edits("0b9d7e21-5c3a-4d8e-b1f2-9a8c7d6e5f40"));
}

} // namespace
} // namespace settings::panes
