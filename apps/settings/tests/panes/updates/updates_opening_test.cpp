// Opening Updates on a device whose "bootc status" answers slowly: the page
// is drawn at once with its loading texts, the window keeps answering, and
// the status appears when the worker has read it. The test holds the tool by
// the device document and lets it go; it never waits on the clock.

#include "panes/updates/updates_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace settings::panes {
namespace {

using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;

TEST(UpdatesOpening, ASlowStatusReadLeavesTheWindowAnsweringUntilTheStatusArrives) {
  kavo_test::UpdateDevice device;
  device.edit([](Json& d) { d["updates"]["status_delay_ms"] = 2000; });
  auto driver = std::move(Driver::open(settings_launch_description()).value());
  auto& road = kavo_test::install_action_road(*driver);
  driver->pump();

  auto ticket = road.invoke(driver->loop(), "settings.section:updates", "open", {});
  ASSERT_TRUE(ticket) << ticket.error().display();
  driver->run_frame();
  auto* pane = kavo_test::find_widget<UpdatesPane>(driver->root());
  ASSERT_NE(pane, nullptr) << "the page is there after one frame";
  EXPECT_TRUE(pane->reading_status()) << "bootc has not answered yet";
  auto texts = kavo_test::page_texts(*pane);
  for (const auto* loading : {"Checking for updates…", "unavailable on this machine"}) {
    EXPECT_TRUE(kavo_test::shows(texts, loading)) << loading;
  }
  EXPECT_FALSE(kavo_test::shows(texts, "Check for updates"));

  // What kavo-settings-ctl state asks, answered while bootc still runs.
  driver->run_frame();
  EXPECT_EQ(Json::parse(driver->root().get_state().value_or("{}"))["section"], "updates");
  EXPECT_TRUE(pane->reading_status());

  device.edit([](Json& d) { d["updates"].erase("status_delay_ms"); });
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane->reading_status(); }));
  texts = kavo_test::page_texts(*pane);
  for (const auto* shown : {"Check for updates", "Previous image: ghcr.io/kavo-os/kavo:stable", "Automatic updates"}) {
    EXPECT_TRUE(kavo_test::shows(texts, shown)) << shown;
  }
  EXPECT_FALSE(kavo_test::shows(texts, "unavailable on this machine"));
}

} // namespace
} // namespace settings::panes
