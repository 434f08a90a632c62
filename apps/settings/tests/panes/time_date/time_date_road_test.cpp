// The Time & Date page changed the two ways a person or an agent changes it:
// an agent's invocation on the action road and a click on a switch in the
// window. Both reach the runner, which applies the change and builds the
// page anew.

#include "panes/time_date/time_zone_map.hpp"
#include "prefs/settings_document.hpp"
#include "time_date_fixture.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/paint.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using testing::TimeDateWindow;

// Opens the Time & Date page in a test window, changes it by an agent's invocation, a click or
// typed keys, and then reads back both the stored settings and the page. Each test opens the
// window first and installs the action road on its driver before it acts. Since a change replaces
// the page's widgets, a test looks them up again afterwards instead of keeping pointers. The
// centre helper turns a widget's rectangle into the point to click.
kavo_ui::Point centre(const kavo_ui::Rect& rect) {
  return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

TEST(TimeDateRoad, AnAgentTurnsAutomaticTimeOffAndPicksAZone) {
  TimeDateWindow window;
  window.open();
  auto& road = kavo_test::install_action_road(*window.driver);
  // The arguments are written as JSON text and parsed here, so malformed text throws in the test
  // itself. The result holds either an outcome or an error, which is why callers assert on it
  // before they read kind or message.
  auto invoke = [&](std::string_view action, const char* args) {
    return kavo_test::invoke_on_road(*window.driver,
                                     road,
                                     "settings.section:time_date",
                                     action,
                                     kavo_actions::ActionArgs{nlohmann::ordered_json::parse(args)});
  };

  auto automatic = invoke("automatic-time", R"({"value": false})");
  ASSERT_TRUE(automatic) << automatic.error();
  EXPECT_EQ(automatic->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(automatic->message, "automatic time updated");
  EXPECT_EQ(window.stored_time()["ntp"], false);
  // Turning ntp off must clear synchronized too, and the page then explains the missing
  // synchronization by the disabled switch.
  EXPECT_EQ(window.stored_time()["synchronized"], false);
  ASSERT_NE(window.toggle("time.auto"), nullptr);
  EXPECT_FALSE(window.toggle("time.auto")->is_on());
  EXPECT_EQ(window.value_of("Synchronization"), "Automatic time is disabled");

  auto zone = invoke("timezone", R"({"choice": "Asia/Tokyo"})");
  ASSERT_TRUE(zone) << zone.error();
  EXPECT_EQ(zone->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(zone->message, "time zone updated");
  EXPECT_EQ(window.stored_time()["timezone"], "Asia/Tokyo");
  ASSERT_NE(window.zone_selector(), nullptr);
  EXPECT_EQ(window.zone_selector()->selected(), "Asia/Tokyo");
  // Tokyo is nine hours ahead of UTC, so the fixture's clock stands at 13:05 UTC and has to read
  // 22:05 here.
  EXPECT_EQ(window.value_of("Current time"), "22:05");
  // A picture is written only when the variable names a file. Once it is set, a failed write fails
  // the test.
  if (const char* shot = std::getenv("KAVO_TIME_DATE_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(window.driver->loop(), shot));
  }
}

TEST(TimeDateRoad, AClickOnThe24HourSwitchStoresTheClockFormat) {
  TimeDateWindow window;
  window.open();
  kavo_test::install_action_road(*window.driver);
  // This pointer serves only to find where to click. After the pump the switch is looked up anew,
  // because the rebuilt page has its own widgets.
  auto* h24 = window.toggle("time.h24");
  ASSERT_NE(h24, nullptr);
  window.driver->click(centre(h24->get_rect()));
  window.driver->pump();

  // Reads the settings file from disk, so the test covers the whole way from the click to the
  // stored value and not just the page's state.
  const auto stored = nlohmann::json::parse(kavo_test::read_file(*settings_json_path()));
  EXPECT_EQ(stored["locale"]["time_format"], "H12");
  ASSERT_NE(window.toggle("time.h24"), nullptr);
  EXPECT_FALSE(window.toggle("time.h24")->is_on());
  EXPECT_EQ(window.value_of("Clock format"), "12-hour");
  // The same instant in the fixture's own zone: 14:05 on the 24-hour clock becomes 2:05 PM.
  EXPECT_EQ(window.value_of("Current time"), "2:05 PM");
}

TEST(TimeDateRoad, AClickOnAMapDotPicksItsZone) {
  TimeDateWindow window;
  window.open();
  kavo_test::install_action_road(*window.driver);
  // A lookup rather than a pointer, since the click below rebuilds the page and a map found
  // earlier would no longer be the one shown.
  const auto map = [&] { return kavo_test::find_widget<TimeZoneMap>(window.driver->root(), time_zone_map_id); };
  ASSERT_NE(map(), nullptr);
  const auto& zones = map()->zone_list();
  const auto tokyo = std::ranges::find(zones, "Asia/Tokyo", &ZoneLocation::name);
  ASSERT_NE(tokyo, zones.end());
  // The position of a zone in zone_list() is the index project() takes, so the distance from
  // begin() leads to the dot's point. The list and iterator are not used after this click; the
  // index is worked out again from the new map.
  window.driver->click(map()->project(static_cast<std::size_t>(tokyo - zones.begin())));
  window.driver->pump();

  EXPECT_EQ(window.stored_time()["timezone"], "Asia/Tokyo");
  ASSERT_NE(window.zone_selector(), nullptr);
  EXPECT_EQ(window.zone_selector()->selected(), "Asia/Tokyo");
  ASSERT_NE(map(), nullptr);
  EXPECT_EQ(map()->selected_value(), "Asia/Tokyo");
  EXPECT_EQ(window.value_of("Current time"), "22:05");

  // Draws the map alone into a scene of its own, so texts and circles from the rest of the page
  // cannot mix with the map's.
  const auto drawn = [&] {
    kavo_ui::Scene scene;
    kavo_ui::FixedAdvanceTextMeasurer measurer;
    kavo_ui::TextRenderer text(scene, measurer);
    map()->draw(scene, kavo_ui::Affine{}, text, kavo_ui::Theme::dark(), kavo_ui::PaintContext{});
    return scene;
  };
  // The caption is read as the last text the map draws. A drawing without text gives an empty
  // string instead of reaching into an empty list.
  const auto caption = [&] {
    const auto scene = drawn();
    const auto texts = scene.all<kavo_ui::TextCommand>();
    return texts.empty() ? std::string() : texts.back()->text;
  };
  // Picks the filled circles of radius 4.5, the size that marks the selected zone. The exact
  // comparison works because 4.5 has an exact binary form.
  const auto selected_dots = [&] {
    std::vector<kavo_ui::Point> centres;
    const auto scene = drawn();
    for (const auto* fill : scene.all<kavo_ui::FillCommand>()) {
      const auto* circle = std::get_if<kavo_ui::Circle>(&fill->shape);
      if (circle != nullptr && circle->radius == 4.5) {
        centres.push_back(circle->center);
      }
    }
    return centres;
  };
  const auto index = static_cast<std::size_t>(std::ranges::find(map()->zone_list(), "Asia/Tokyo", &ZoneLocation::name) -
                                              map()->zone_list().begin());
  // Comparing whole lists also proves that no second dot is still marked as selected.
  EXPECT_EQ(selected_dots(), std::vector<kavo_ui::Point>{map()->project(index)});
  // While the map has focus, its caption names the zone under the cursor by city and region, so
  // this text is expected only in that case.
  if (map()->is_focused()) {
    EXPECT_EQ(caption(), "Tokyo — Asia");
  }
  // Hover and focus both put a zone's own name in the caption. The pointer goes to the corner and
  // Tab moves the focus on, which leaves the "Selected:" form.
  window.driver->move_pointer(kavo_ui::Point{0, 0});
  window.driver->key(kavo_ui::KeyCode::Tab);
  window.driver->pump();
  ASSERT_NE(map(), nullptr);
  EXPECT_FALSE(map()->is_focused());
  EXPECT_EQ(caption(), "Selected: Asia/Tokyo");
}

// A person opens the zone list with Space and types a city quickly: the
// letters grow one prefix from the first, and Enter picks the zone.
TEST(TimeDateRoad, TypingACityInTheOpenZoneListPicksItsZone) {
  TimeDateWindow window;
  auto time = testing::time_section();
  // Several names share the first letters: "t" fits Toronto, Tortola, Tokyo and Turkey, "to" still
  // fits three, and only "tok" singles out Tokyo. A search that forgot earlier letters would end
  // elsewhere.
  time["timezones"] = {"America/Toronto", "America/Tortola", "Asia/Tokyo", "Europe/Amsterdam", "Turkey", "UTC"};
  window.open(time);
  kavo_test::install_action_road(*window.driver);
  auto& driver = *window.driver;
  ASSERT_NE(window.zone_selector(), nullptr);
  window.zone_selector()->set_focus(true);
  driver.loop().request_frame();
  driver.pump();

  // Space reaches the list as a key press and also as the text it produces. That blank must not
  // spoil the prefix typed next.
  driver.loop().queue_event(kavo_ui::Event{kavo_ui::Event::KeyPress{kavo_ui::KeyCode::Space, false, {}, {}}});
  driver.loop().queue_event(kavo_ui::Event{kavo_ui::Event::TextInput{" "}});
  driver.pump();
  ASSERT_TRUE(window.zone_selector()->is_open());
  // Five letters 40 ms apart take 200 ms of the driver's time, quick enough to count as one word.
  for (const char* letter : {"t", "o", "k", "y", "o"}) {
    driver.loop().queue_event(kavo_ui::Event{kavo_ui::Event::TextInput{letter}});
    driver.advance(std::chrono::milliseconds(40));
  }
  driver.key(kavo_ui::KeyCode::Enter);
  driver.pump();

  EXPECT_EQ(window.stored_time()["timezone"], "Asia/Tokyo");
  ASSERT_NE(window.zone_selector(), nullptr);
  EXPECT_EQ(window.zone_selector()->selected(), "Asia/Tokyo");
}

} // namespace
} // namespace settings::panes
