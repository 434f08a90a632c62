// The Network pane in the window: published Network actions carried out
// through the root's start entry point, as an agent's request travels, and a
// click on the Wi-Fi switch, which takes the same road.

#include "network_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_nodes/network_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace settings::panes {
namespace {

using kavo_ui::testing::Driver;
using testing::Json;
using testing::NetworkDevice;

class NetworkRoad : public kavo_test::SectionWindow {
protected:
  void open() {
    open_window();
    driver->run_frame();
  }

  // Invokes the Network action as the agent road does and reports its end;
  // the radios switch on workers.
  std::string invoke(std::string_view action, const Json& args = Json::object()) {
    return kavo_test::run_published_action(
        *driver, network_section(), action, args, ++tickets, kavo_test::worker_patience);
  }

  // Runs frames until `done` holds; between them it waits for the wake a
  // worker sends with its result.
  bool frames_until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }

  bool page_shows(const std::string& text) { return testing::shows(testing::page_texts(driver->root()), text); }

  // Clicks the middle of the control, scrolled into the window first, and runs one frame.
  template <class W> void click(const std::string& name) {
    const auto size = driver->surface().size();
    const double height = size.height / size.scale_factor;
    for (int turn = 0; turn < 40; ++turn) {
      const auto* control = testing::find_control<W>(driver->root(), name);
      ASSERT_NE(control, nullptr) << name;
      auto rect = control->get_rect();
      if (rect.y1 <= height - 10) {
        driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
        driver->run_frame();
        return;
      }
      driver->scroll(kavo_ui::Point{(rect.x0 + rect.x1) / 2, height / 2}, 0, 120);
      driver->run_frame();
    }
    FAIL() << name << " never came into view";
  }

  // Holds the network service's joins busy, or lets them go.
  void hold_connect(bool held) {
    auto changed = sim::device().update(sim::holds_key, "hold", [&](sim::Json& holds) -> sim::Result {
      holds["network.connect_wifi"] = held;
      return {};
    });
    ASSERT_TRUE(changed) << changed.error();
  }

  const kavo_ui::Toggle* toggle(const std::string& name) {
    return testing::find_control<kavo_ui::Toggle>(driver->root(), name);
  }

  NetworkDevice device;
  std::uint64_t tickets = 0;
};

TEST_F(NetworkRoad, AnIdleNetworkPageSettles) {
  open();
  driver->pump();
  EXPECT_EQ(driver->pump(), 0u);
}

TEST_F(NetworkRoad, AirplaneModeThroughItsPublishedAction) {
  open();
  EXPECT_EQ(invoke("enable-airplane-mode"), "succeeded: airplane enabled.");
  EXPECT_EQ(device.network()["radio"]["airplane_mode"], true);
  driver->run_frame();
  ASSERT_NE(toggle("settings.network.airplane"), nullptr);
  EXPECT_TRUE(toggle("settings.network.airplane")->is_on());

  device.fault("set_airplane_mode", "rfkill is hard-blocked");
  logging::Capture events;
  EXPECT_EQ(invoke("disable-airplane-mode"), "failed: Could not change airplane state: rfkill is hard-blocked");
  ASSERT_EQ(events.with_message("radio action failed").size(), 1u);
  EXPECT_EQ(*events.with_message("radio action failed")[0].field("op"), "airplane");
  driver->run_frame();
  EXPECT_TRUE(toggle("settings.network.airplane")->is_on()) << "the switch shows the real state again";
}

// A person's join that fails once they have left the section is still
// told: the window shows it as a notice over the page they went to.
TEST_F(NetworkRoad, AJoinThatFailsAfterItsSectionWentIsToldAsANotice) {
  device.fault("connect_wifi", "the access point did not answer");
  open_on_road();
  driver->run_frame();
  ASSERT_EQ(app().current_section(), SettingsSection::network);
  hold_connect(true);
  click<kavo_ui::Button>("settings.network.connect.Cafe Vela Guest");
  app().select_section(SettingsSection::about);
  driver->run_frame();
  hold_connect(false);
  const std::string told = "Could not configure Cafe Vela Guest: the access point did not answer";
  ASSERT_TRUE(frames_until([&] { return road->last_notice() && road->last_notice()->message == told; }));
  EXPECT_EQ(road->last_notice()->kind, kavo_ui::RoadOutcome::Kind::failed);
  ASSERT_TRUE(road->shown_notice());
  EXPECT_EQ(road->shown_notice()->outcome.message, told) << "over the page they went to";
}

TEST_F(NetworkRoad, AirplaneModeTakesWifiDownAndBringsItBackAsItWas) {
  open();
  const Json before = device.network();
  auto status = [&] { return testing::value_after(testing::page_texts(driver->root()), "Status"); };
  ASSERT_EQ(status(), "Connected to Harbour Lane");

  EXPECT_EQ(invoke("enable-airplane-mode"), "succeeded: airplane enabled.");
  driver->run_frame();
  EXPECT_EQ(device.network()["wifi_enabled"], false);
  EXPECT_EQ(status(), "Wi-Fi is off");
  EXPECT_FALSE(toggle("settings.network.wifi")->is_on());

  EXPECT_EQ(invoke("disable-airplane-mode"), "succeeded: airplane disabled.");
  driver->run_frame();
  EXPECT_EQ(device.network(), before);
  EXPECT_EQ(status(), "Connected to Harbour Lane");
  EXPECT_TRUE(toggle("settings.network.wifi")->is_on());
}

// Airplane mode blocks the Wi-Fi radio: the card never claims a connection
// while it is on, whatever the Wi-Fi switch or the network list say.
TEST_F(NetworkRoad, TheWifiCardShowsNoConnectionWhileAirplaneModeIsOn) {
  auto status = [&] { return testing::value_after(testing::page_texts(driver->root()), "Status"); };
  device.edit_network([](Json& n) { n["radio"]["airplane_mode"] = true; });
  open();
  driver->pump();
  EXPECT_EQ(status(), "Wi-Fi is off") << "a device that reports its network joined under airplane mode";
  EXPECT_EQ(testing::find_control<kavo_ui::Button>(driver->root(), "settings.network.connect.Harbour Lane"), nullptr)
      << "no network is listed to join";

  device.edit_network([](Json& n) { n["radio"]["airplane_mode"] = false; });
  open();
  driver->pump();
  ASSERT_EQ(status(), "Connected to Harbour Lane");
  EXPECT_EQ(invoke("enable-airplane-mode"), "succeeded: airplane enabled.");
  EXPECT_EQ(invoke("wifi", Json{{"value", true}}),
            "failed: Could not change Wi-Fi power: airplane mode is on; turn airplane mode off to use Wi-Fi");
  EXPECT_EQ(device.network()["wifi_enabled"], false);
  driver->pump();
  EXPECT_EQ(status(), "Wi-Fi is off");
  ASSERT_NE(toggle("settings.network.wifi"), nullptr);
  EXPECT_FALSE(toggle("settings.network.wifi")->is_on());
  EXPECT_FALSE(toggle("settings.network.wifi")->is_enabled()) << "the switch cannot turn the radio on";
}

// After a restart the hotspot form shows the hotspot the device runs, not the
// form's defaults.
TEST_F(NetworkRoad, TheHotspotFormShowsTheHotspotTheDeviceKeeps) {
  device.edit_network([](Json& n) {
    n["hotspot"] = {{"ssid", "Studio"}, {"band", 1}, {"password", "north-light-studio"}};
    n["radio"]["hotspot"] = true;
  });
  open();
  driver->pump();
  const auto* band = testing::find_control<kavo_ui::Dropdown>(driver->root(), "network.hotspot.band");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->selected(), "2.4 GHz");
  const auto* name = testing::find_control<kavo_ui::TextInput>(driver->root(), "network.hotspot.ssid");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Studio");
}

TEST_F(NetworkRoad, TheWifiActionAndAClickTakeTheSameRoad) {
  open();
  EXPECT_EQ(invoke("wifi", Json{{"value", false}}), "succeeded: Wi-Fi disabled.");
  EXPECT_EQ(device.network()["wifi_enabled"], false);
  driver->run_frame();
  auto texts = testing::page_texts(driver->root());
  EXPECT_EQ(testing::value_after(texts, "Status"), "Wi-Fi is off");

  // The road a click takes in the window, instead of the test's recording one.
  driver->loop().set_invocation_road(std::make_unique<kavo_ui::ActionRoad>());
  const auto* wifi = toggle("settings.network.wifi");
  ASSERT_NE(wifi, nullptr);
  EXPECT_FALSE(wifi->is_on());
  auto rect = wifi->get_rect();
  driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // The switch runs on a worker: frames go on until its answer is taken.
  ASSERT_TRUE(frames_until([&] {
    const auto* shown = toggle("settings.network.wifi");
    return app().held().status_line().empty() && shown && shown->is_on() && shown->is_enabled();
  }));
  EXPECT_EQ(device.network()["wifi_enabled"], true);
  EXPECT_EQ(app().held().status_line(), "") << "the click's operation has ended";
  EXPECT_TRUE(toggle("settings.network.wifi")->is_on());
  const auto* binding = toggle("settings.network.wifi")->action();
  ASSERT_NE(binding, nullptr);
  auto click = binding->invocation(true);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->action_id, "wifi");
  EXPECT_EQ(binding->spec.encode(click->args),
            network_section().find_action("wifi")->encode(kavo_actions::ActionArgs{Json{{"value", true}}}));
}

TEST_F(NetworkRoad, DiagnosticsThroughItsPublishedAction) {
  open();
  EXPECT_EQ(invoke("run-diagnostics"), "succeeded: Network diagnostics completed.");
  driver->run_frame();
  EXPECT_EQ(testing::value_after(testing::page_texts(driver->root()), "NetworkManager"), "connected (global)");
  device.fault("connection_diagnostics", "NetworkManager is not running");
  EXPECT_EQ(invoke("run-diagnostics"), "failed: Diagnostics unavailable: NetworkManager is not running");
  driver->run_frame();
  EXPECT_TRUE(
      testing::shows(testing::page_texts(driver->root()), "Diagnostics unavailable: NetworkManager is not running"));
}

TEST_F(NetworkRoad, JoiningASecuredNetworkWithATypedPassword) {
  open();
  click<kavo_ui::Button>("settings.network.connect.Studio Loft 5G");
  ASSERT_TRUE(frames_until([&] { return page_shows("Enter the password for Studio Loft 5G."); }));
  driver->pump();
  auto field = testing::find_control<kavo_ui::TextInput>(driver->root(), "settings.network.password.Studio Loft 5G");
  ASSERT_NE(field, nullptr);
  auto rect = field->get_rect();
  driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->type_text("north-light-studio");
  driver->run_frame();
  click<kavo_ui::Button>("settings.network.join.Studio Loft 5G");
  // The list is read again on a worker after the join.
  ASSERT_TRUE(frames_until([&] {
    return page_shows("Connected to Studio Loft 5G. Password sealed for your certified devices.") &&
           testing::value_after(testing::page_texts(driver->root()), "Status") == "Connected to Studio Loft 5G";
  })) << testing::value_after(testing::page_texts(driver->root()), "Status");
  EXPECT_TRUE(device.network()["wifi_networks"][1]["active"]);
  EXPECT_EQ(testing::value_after(testing::page_texts(driver->root()), "Status"), "Connected to Studio Loft 5G");
  EXPECT_EQ(testing::find_control<kavo_ui::TextInput>(driver->root(), "settings.network.password.Studio Loft 5G"),
            nullptr)
      << "the row is closed";
}

// The clock never moves here: what a click starts must not wait for the
// window's slow tick.
TEST_F(NetworkRoad, ConnectAndCancelOnASecuredNetworkShowInTheNextFrame) {
  open();
  driver->pump();
  const std::string connect = "settings.network.connect.Studio Loft 5G";
  const std::string password = "settings.network.password.Studio Loft 5G";
  auto press = [&] {
    const auto* button = testing::find_control<kavo_ui::Button>(driver->root(), connect);
    ASSERT_NE(button, nullptr);
    auto rect = button->get_rect();
    driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  };
  auto row_open = [&] { return testing::find_control<kavo_ui::TextInput>(driver->root(), password) != nullptr; };

  press();
  ASSERT_TRUE(page_shows("Connecting to Studio Loft 5G…") || page_shows("Enter the password for Studio Loft 5G."))
      << "the click's frame is followed at once by the one that takes it";
  // The join's worker answers on its own time; the frame after its wake shows the row.
  EXPECT_TRUE(frames_until(row_open));
  EXPECT_TRUE(page_shows("Enter the password for Studio Loft 5G."));

  press();
  EXPECT_FALSE(row_open()) << "Cancel closes the row without a tick";
}

TEST_F(NetworkRoad, SharingASavedWifiProfile) {
  open();
  click<kavo_ui::Button>("settings.network.profile.share.6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40");
  const std::string sealed =
      "Harbour Lane is sealed for your certified devices. Device-specific profile settings were not shared.";
  // The worker may have answered within the click's own frames.
  EXPECT_TRUE(page_shows("Sealing Harbour Lane for your devices…") || page_shows(sealed));
  EXPECT_TRUE(frames_until([&] { return page_shows(sealed); }));
  EXPECT_EQ(device.document()["wifi_continuity"]["shared_profiles"],
            Json::array({"6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"}));
}

TEST_F(NetworkRoad, AnOpenPasswordRowAndThePolicyEditorAreDrawn) {
  open();
  // Tall enough for the Wi-Fi card and the policy editor in one picture.
  driver->surface().resize(kavo_ui::SurfaceSize{1280, 1900, 1.0});
  driver->run_frame();
  click<kavo_ui::Button>("settings.network.connect.Studio Loft 5G");
  ASSERT_TRUE(frames_until([&] { return page_shows("Enter the password for Studio Loft 5G."); }));
  click<kavo_ui::Button>("settings.network.advanced");
  EXPECT_TRUE(page_shows("Connection policy for Harbour Lane. NetworkManager remains the source of truth."));
  EXPECT_NE(testing::find_control<kavo_ui::TextInput>(driver->root(), "settings.network.password.Studio Loft 5G"),
            nullptr);
  kavo_test::TempDir folder;
  auto shot = folder / "network.png";
  ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  EXPECT_GT(std::filesystem::file_size(shot), 0u);
  if (const char* keep = std::getenv("KAVO_KEEP_SHOT")) {
    std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
  }
}

// Typed into the window and pressed as a person does; then the agent's road
// turns the hotspot off again.
TEST_F(NetworkRoad, TheHotspotFormStartsItAndAnAgentStopsIt) {
  open();
  // The name keeps its first value.
  click<kavo_ui::TextInput>("network.hotspot.password");
  driver->type_text("north-light-studio");
  driver->run_frame();
  click<kavo_ui::Button>("settings.network.hotspot.apply");
  ASSERT_TRUE(frames_until([&] { return page_shows("Hotspot is active."); }));
  auto network = device.network();
  EXPECT_EQ(network["hotspot"], Json({{"ssid", "Kavo Hotspot"}, {"band", 0}, {"password", "north-light-studio"}}));
  EXPECT_EQ(network["radio"]["hotspot"], true);
  EXPECT_TRUE(toggle("settings.network.hotspot")->is_on());
  ASSERT_TRUE(frames_until([&] { return page_shows("Connected devices"); }));

  auto& road = kavo_test::install_action_road(*driver);
  auto outcome = kavo_test::invoke_on_road(*driver, road, "settings.section:network", "disable-hotspot");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome->message, "hotspot disabled.");
  EXPECT_EQ(device.network()["radio"]["hotspot"], false);
  // The page reads the radio again on a worker.
  const auto hotspot_status = [&] {
    auto texts = testing::page_texts(driver->root());
    auto card = std::find(texts.begin(), texts.end(), "Wi-Fi hotspot");
    return card == texts.end() ? std::string()
                               : testing::value_after(std::vector<std::string>(card, texts.end()), "Status");
  };
  EXPECT_TRUE(frames_until([&] { return hotspot_status() == "Off"; })) << hotspot_status();
  EXPECT_FALSE(page_shows("Connected devices"));
}

} // namespace
} // namespace settings::panes
