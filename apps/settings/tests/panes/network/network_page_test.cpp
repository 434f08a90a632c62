// The Network page as a person sees it: the cards, their rows and which
// controls are offered, for the device states that change them.

#include "network_fixture.hpp"

#include "panes/network/network_pane.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using testing::Json;
using testing::NetworkDevice;
using testing::page_texts;
using testing::shows;
using testing::value_after;

// The card titles from top to bottom on a device without mobile hardware. Tests compare the whole
// list, so a missing, extra or moved card fails.
const std::vector<std::string> card_order = {"Internet access",
                                             "Wi-Fi",
                                             "Enterprise Wi-Fi",
                                             "Wired",
                                             "Connection profiles",
                                             "Connection diagnostics",
                                             "VPN",
                                             "Airplane mode",
                                             "Wi-Fi hotspot"};

// Keeps the texts that are card titles, in page order and with repeats. "Mobile broadband" is let
// through although it isn't in card_order, so that an unwanted mobile card shows up in the
// comparison instead of being filtered out.
std::vector<std::string> cards_of(const std::vector<std::string>& texts) {
  std::vector<std::string> cards;
  for (const auto& text : texts) {
    if (std::find(card_order.begin(), card_order.end(), text) != card_order.end() || text == "Mobile broadband") {
      cards.push_back(text);
    }
  }
  return cards;
}

TEST(NetworkPage, EveryReadFailingStillBuildsThePage) {
  NetworkDevice device;
  device.edit([](Json& d) {
    // Marks both the network and the modem as unavailable, so each card has to fall back to its
    // text for a missing value instead of dropping out of the page.
    d["network"] = {{"available", false}};
    d["modem"] = {{"available", false}};
  });
  auto view = NetworkPane().fresh_page();
  auto texts = page_texts(*view);
  for (const auto* button : kavo_test::find_all<kavo_ui::Button>(*view)) {
    const auto id = button->id().value_or("");
    EXPECT_FALSE(id.starts_with("settings.network.connect.")) << "no networks listed";
    EXPECT_FALSE(id.starts_with("settings.network.profile.")) << "no profiles listed";
  }
  EXPECT_EQ(cards_of(texts), card_order) << "no Mobile broadband card";
  EXPECT_EQ(value_after(texts, "Connectivity"), "Connectivity not checked");
  EXPECT_EQ(value_after(texts, "Status"), "Not connected");
  EXPECT_EQ(value_after(texts, "Ethernet"), "Not connected");
  EXPECT_TRUE(shows(texts, "Plug in an Ethernet cable to use a wired connection."));
  // With no wired reading there is no switch at all. WiredRowsFollowTheLink shows the other side:
  // a wired entry that is switched off still has one.
  EXPECT_EQ(testing::find_control<kavo_ui::Toggle>(*view, "settings.network.wired"), nullptr);
  EXPECT_TRUE(shows(texts, "No VPN profiles yet. VPN Wendo can import WireGuard and OpenVPN configurations."));
  EXPECT_NE(testing::find_control<kavo_ui::Button>(*view, "settings.network.vpn.wendo.open"), nullptr);
  // "Status" labels a row in the Wi-Fi card as well, with "Not connected" as its value above.
  // Cutting the list at the hotspot title makes the lookup find the hotspot's own row.
  auto hotspot = std::find(texts.begin(), texts.end(), "Wi-Fi hotspot");
  ASSERT_NE(hotspot, texts.end());
  EXPECT_EQ(value_after(std::vector<std::string>(hotspot, texts.end()), "Status"), "Off");
}

TEST(NetworkPage, OnlyTheCaptivePortalStateOffersSignIn) {
  for (int connectivity : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(connectivity);
    NetworkDevice device;
    device.edit_network([&](Json& n) { n["connectivity"] = connectivity; });
    auto view = NetworkPane().fresh_page();
    auto texts = page_texts(*view);
    // Each check below compares a condition with this flag, so one line covers both sides: the
    // sign-in parts must be there for 2 and must be missing for 0, 1, 3 and 4. The two explanatory
    // texts take turns, so exactly one is shown.
    const bool portal = connectivity == 2;
    EXPECT_EQ(value_after(texts, "Connectivity") == "Sign-in required", portal);
    EXPECT_EQ(shows(texts,
                    "This network requires browser sign-in. NetworkManager will keep it below a fully connected route "
                    "until sign-in succeeds."),
              portal);
    EXPECT_EQ(shows(texts,
                    "Connectivity comes from NetworkManager's captive-portal check, not merely from having an IP "
                    "address."),
              !portal);
    EXPECT_EQ(testing::find_control<kavo_ui::Button>(*view, "settings.network.captive-portal") != nullptr, portal);
  }
}

TEST(NetworkPage, ADiagnosticsReportShowsOnlyWhatItHolds) {
  NetworkDevice device;
  device.edit_network([](Json& n) {
    // The report leaves out the device, the gateway and DNS. The first two must lose their rows,
    // while DNS keeps its row and reads "Not provided".
    n["diagnostics"] = {{"manager_state", "connected (site only)"},
                        {"connectivity", 3},
                        {"address", "10.0.0.7/24"},
                        {"messages", {"No default route."}}};
  });
  // The report arrives as the result of a press and a worker, so this test needs a driven pane; a
  // page built just once would still show the introduction.
  testing::DrivenPane p;
  p.sync();
  p.press("network.diagnostics.run");
  p.settle();
  auto texts = p.texts();
  EXPECT_EQ(value_after(texts, "NetworkManager"), "connected (site only)");
  EXPECT_EQ(value_after(texts, "Internet"), "Limited connectivity");
  EXPECT_EQ(value_after(texts, "Address"), "10.0.0.7/24");
  EXPECT_EQ(value_after(texts, "DNS"), "Not provided");
  EXPECT_FALSE(shows(texts, "Device"));
  EXPECT_FALSE(shows(texts, "Gateway"));
  EXPECT_TRUE(shows(texts, "No default route."));
  // The introductory text makes way for the report, so both must not be on the page together.
  EXPECT_FALSE(shows(texts,
                     "Checks NetworkManager state, address, gateway and DNS without sending traffic to a Kavo "
                     "service."));
}

TEST(NetworkPage, TheHotspotListsClientsOnlyWhileOn) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    NetworkDevice device;
    device.edit_network([&](Json& n) {
      n["radio"]["hotspot"] = on;
      // The clients are set in both rounds. With the hotspot off, their absence is therefore due
      // to the switch and not to an empty list. The second client has no signal_dbm, which must
      // give "signal unknown" while it still counts towards the 2.
      n["hotspot_clients"] = Json::parse(R"([{"label":"Pixel 8","signal_dbm":-48},{"label":"e-reader"}])");
    });
    auto texts = page_texts(*NetworkPane().fresh_page());
    EXPECT_EQ(shows(texts, "Connected devices"), on);
    if (on) {
      EXPECT_EQ(value_after(texts, "Connected devices"), "2");
      EXPECT_EQ(value_after(texts, "Pixel 8"), "-48 dBm");
      EXPECT_EQ(value_after(texts, "e-reader"), "signal unknown");
    } else {
      EXPECT_FALSE(shows(texts, "Pixel 8"));
    }
  }
}

TEST(NetworkPage, WiredRowsFollowTheLink) {
  const struct {
    std::string name;
    Json wired;
    // Labels with the value expected after each; the list named absent holds labels that must not
    // be on the page at all. The two differ for IPv4: it has no row when the link is off, but
    // shows a dash when the link is on without an address.
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::string> absent;
  } cases[] = {
      {"switched off",
       {{"interface", "eth0"}, {"connection_name", "Office"}, {"enabled", false}},
       {{"Ethernet", "Not connected"}},
       {"Interface", "IPv4"}},
      {"connected",
       {{"interface", "eth0"}, {"connection_name", "Office"}, {"ipv4_address", "10.1.2.3"}, {"enabled", true}},
       {{"Ethernet", "Connected · Office"}, {"Interface", "eth0"}, {"IPv4", "10.1.2.3"}},
       {}},
      {"connected without a profile name or address",
       {{"interface", "eth0"}, {"enabled", true}},
       {{"Ethernet", "Connected"}, {"IPv4", "—"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    device.edit_network([&](Json& n) { n["wired"] = c.wired; });
    auto view = NetworkPane().fresh_page();
    auto texts = page_texts(*view);
    for (const auto& [label, value] : c.rows) {
      EXPECT_EQ(value_after(texts, label), value) << label;
    }
    for (const auto& label : c.absent) {
      EXPECT_FALSE(shows(texts, label)) << label;
    }
    // The switch stays in every case, the switched-off one included, or there would be no way to
    // turn the connection on again.
    EXPECT_NE(testing::find_control<kavo_ui::Toggle>(*view, "settings.network.wired"), nullptr);
  }
}

TEST(NetworkPage, TheWifiStatusFollowsTheAppliedPower) {
  NetworkDevice device;
  EXPECT_EQ(value_after(page_texts(*NetworkPane().fresh_page()), "Status"), "Connected to Harbour Lane");
  device.edit_network([](Json& n) { n["wifi_enabled"] = false; });
  // A second pane is made after the edit, so its status comes from the changed device and not from
  // anything the first one had read.
  NetworkPane off;
  auto texts = page_texts(*off.fresh_page());
  EXPECT_EQ(value_after(texts, "Status"), "Wi-Fi is off");
  // Refresh stays on the page while Wi-Fi is off.
  EXPECT_TRUE(shows(texts, "Refresh"));
  auto view = off.fresh_page();
  const auto* wifi = testing::find_control<kavo_ui::Toggle>(*view, "settings.network.wifi");
  ASSERT_NE(wifi, nullptr);
  // One switch goes by three names: the tests look it up as settings.network.wifi, its widget id
  // is network.wifi and its action is wifi. Changing one of them does not change the others.
  EXPECT_EQ(wifi->id(), "network.wifi");
  ASSERT_NE(wifi->action(), nullptr);
  EXPECT_EQ(wifi->action()->spec.id, "wifi");
}

// The counterpart of the check on card order, where a device without the hardware must not have
// this card.
TEST(NetworkPage, MobileBroadbandHasACardOnlyWithItsHardware) {
  NetworkDevice device;
  device.edit_network([](Json& n) { n["radio"]["mobile_present"] = true; });
  auto view = NetworkPane().fresh_page();
  EXPECT_TRUE(shows(page_texts(*view), "Mobile broadband"));
  EXPECT_NE(testing::find_control<kavo_ui::Toggle>(*view, "settings.network.mobile"), nullptr);
}

TEST(NetworkPage, WifiRowsShowSignalLockAndTheOpenRow) {
  NetworkDevice device;
  testing::DrivenPane p;
  p.sync();
  // Opens the row of the network that is already connected. Its button must keep saying
  // "Connected", while an open row of another network says "Cancel".
  p.open("Harbour Lane");
  auto view = p.pane.fresh_page();
  auto texts = page_texts(*view);
  // A row's text is the signal icon, the lock icon and the name, with two spaces between them.
  // Signal 4 and signal 1 use different icons, and so do a secured and an open network.
  EXPECT_TRUE(shows(texts, "\U000F0928  \U000F033E  Harbour Lane")) << "signal 4, secured";
  EXPECT_TRUE(shows(texts, "\U000F091F  \U000F033F  Cafe Vela Guest")) << "signal 1, open";
  auto active = testing::find_control<kavo_ui::Button>(*view, "settings.network.connect.Harbour Lane");
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->label(), "Connected") << "the active network's row, even while open";

  p.open("Studio Loft 5G");
  // Builds the page again to show the newly opened row. The pointer named active belongs to the
  // earlier view and must not be used from here on.
  view = p.pane.fresh_page();
  EXPECT_EQ(testing::find_control<kavo_ui::Button>(*view, "settings.network.connect.Studio Loft 5G")->label(),
            "Cancel");
  auto password = testing::find_control<kavo_ui::TextInput>(*view, "settings.network.password.Studio Loft 5G");
  ASSERT_NE(password, nullptr);
  // The field must be marked as secret, so that the password isn't handled as ordinary text.
  EXPECT_TRUE(password->is_secret());
  EXPECT_EQ(testing::find_control<kavo_ui::Button>(*view, "settings.network.join.Studio Loft 5G")->label(), "Join");
  // Opening Studio Loft 5G closed the Harbour Lane row, so there is one password field at a time.
  EXPECT_EQ(testing::find_control<kavo_ui::TextInput>(*view, "settings.network.password.Harbour Lane"), nullptr);
  EXPECT_EQ(testing::find_control<kavo_ui::Button>(*view, "settings.network.connect.Cafe Vela Guest")->label(),
            "Connect");
}

// Searches the widget tree depth first and returns the first dropdown with this state key, or null
// if there is none. The result points into the tree, so the caller must keep the page alive while
// using it.
const kavo_ui::Dropdown* find_choice(const kavo_ui::Widget& widget, std::string_view key) {
  if (const auto* found = dynamic_cast<const kavo_ui::Dropdown*>(&widget); found && found->state_key() == key) {
    return found;
  }
  for (const auto* child : widget.children()) {
    if (const auto* found = find_choice(*child, key)) {
      return found;
    }
  }
  return nullptr;
}

TEST(NetworkPage, ThePolicyEditorNamesItsProfile) {
  NetworkDevice device;
  testing::DrivenPane p;
  p.sync();
  // The press is taken in by the next sync, and a page built after that has the policy editor
  // open, with its button now reading "Hide connection policy".
  p.press("network.advanced");
  p.sync();
  auto view = p.pane.fresh_page();
  auto texts = page_texts(*view);
  // The device also has a saved wired profile. It must not count here, or a choice would appear
  // with a single Wi-Fi profile to choose from.
  EXPECT_EQ(find_choice(*view, "network.advanced.profile"), nullptr) << "one Wi-Fi profile, no choice";
  EXPECT_TRUE(shows(texts, "Connection policy for Harbour Lane. NetworkManager remains the source of truth."));
  EXPECT_TRUE(shows(texts, "Hide connection policy"));
  EXPECT_NE(find_choice(*view, "network.profile.metered.6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"), nullptr);
  EXPECT_NE(testing::find_control<kavo_ui::Button>(
                *view, "settings.network.profile.policy.6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"),
            nullptr);
}

TEST(NetworkPage, TwoProfilesOfOneNameAreToldApartByTheirUuid) {
  NetworkDevice device;
  device.edit_network([](Json& n) {
    // A copy, not a reference, so changing its uuid leaves the first profile as it was. The two
    // then differ in nothing but that uuid.
    auto second = n["saved_profiles"][0];
    second["uuid"] = "0b9d7e21-5c3a-4d8e-b1f2-9a8c7d6e5f40";
    n["saved_profiles"].push_back(second);
  });
  testing::DrivenPane p;
  p.sync();
  p.press("network.advanced");
  p.sync();
  auto view = p.pane.fresh_page();
  auto choice = find_choice(*view, "network.advanced.profile");
  ASSERT_NE(choice, nullptr);
  // The name is followed by the first eight characters of the uuid, so 6f1c2a8e-4b7d-… becomes
  // "Harbour Lane · 6f1c2a8e". The wired profile isn't among the options.
  EXPECT_EQ(choice->options(), (std::vector<std::string>{"Harbour Lane · 6f1c2a8e", "Harbour Lane · 0b9d7e21"}));
  // Before anyone chooses, the placeholder names the first profile, which is the one being edited.
  EXPECT_EQ(choice->placeholder(), "Harbour Lane · 6f1c2a8e");
}

TEST(NetworkPage, TheIpv4EditorOnlyForAReadableProfile) {
  const std::string unreadable =
      "This profile's IPv4 method is unsupported or could not be read; Settings will leave it unchanged.";
  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable);
    NetworkDevice device;
    if (!readable) {
      // Entry 1 is the wired profile. Removing its ipv4 part, and nothing else, makes the method
      // unreadable while the profile itself stays in the list.
      device.edit_network([](Json& n) { n["saved_profiles"][1]["settings"].erase("ipv4"); });
    }
    auto view = NetworkPane().fresh_page();
    auto texts = page_texts(*view);
    EXPECT_EQ(shows(texts, unreadable), !readable);
    // The notice and the controls exclude each other: without a readable method there is no Apply
    // button and no DNS field, so the page gives no way to overwrite settings it could not show.
    EXPECT_EQ(testing::find_control<kavo_ui::Button>(*view, "settings.network.ipv4.apply") != nullptr, readable);
    EXPECT_EQ(testing::find_control<kavo_ui::TextInput>(*view, "network.ipv4.dns") != nullptr, readable);
    EXPECT_EQ(find_choice(*view, "network.ipv4.profile"), nullptr) << "one ethernet profile, no choice";
  }
}

} // namespace
} // namespace settings::panes
