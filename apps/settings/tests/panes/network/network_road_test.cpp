// The Network pane in the window: published Network actions carried out
// through the root's start entry point, as an agent's request travels, and a
// click on the Wi-Fi switch, which takes the same road.

#include "network_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_resources/network_resource.hpp"

#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using kavo_ui::CompletionRecord;
using kavo_ui::OperationClass;
using kavo_ui::StartOutcome;
using kavo_ui::testing::Driver;
using testing::Json;
using testing::NetworkDevice;

class NetworkRoad : public ::testing::Test {
protected:
  void open() {
    auto opened = Driver::open(settings_launch_description());
    ASSERT_TRUE(opened) << opened.error();
    driver = std::move(*opened);
    driver->run_frame();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  // Invokes the Network action as the agent road does and reports its end.
  std::string invoke(std::string_view action, const Json& args = Json::object()) {
    const auto section = network_section();
    const auto* spec = section.find_action(action);
    if (spec == nullptr) {
      return "no such action";
    }
    auto encoded = spec->encode(kavo_actions::ActionArgs{args});
    auto ticket = Driver::ticket(++tickets);
    if (driver->start(ticket, OperationClass::Effect, encoded.operation_type, encoded.payload) !=
        StartOutcome::accepted()) {
      return "not accepted";
    }
    for (int frame = 0; frame < 8; ++frame) {
      driver->run_frame();
      if (auto record = driver->poll(ticket)) {
        if (const auto* done = std::get_if<CompletionRecord::Succeeded>(&record->outcome)) {
          return "succeeded: " + done->output;
        }
        if (const auto* failed = std::get_if<CompletionRecord::Failed>(&record->outcome)) {
          return "failed: " + failed->message;
        }
        return "ended otherwise";
      }
    }
    return "still running";
  }

  const kavo_ui::Toggle* toggle(const std::string& name) {
    return testing::find_control<kavo_ui::Toggle>(driver->root(), name);
  }

  NetworkDevice device;
  std::unique_ptr<Driver> driver;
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
  for (int frame = 0; frame < 6; ++frame) {
    driver->run_frame();
  }
  EXPECT_EQ(device.network()["wifi_enabled"], true);
  EXPECT_EQ(app().operation_status_cell().snapshot().operation(), nullptr) << "the click's operation has ended";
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

} // namespace
} // namespace settings::panes
