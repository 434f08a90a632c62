// The time-zone map in a window of its own, driven through the test driver:
// which dot a click or a key chooses, what it queues, and what it draws.

#include "panes/time_date/time_zone_map.hpp"
#include "section_nodes/time_date_resource.hpp"

#include <kavo_ui/launch.hpp>
#include <kavo_ui/paint.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::KeyCode;
using kavo_ui::Point;

// Puts a TimeZoneMap into a test window and checks which zone a click, a key or an accessibility
// action chooses, which invocations that queues, and how hover and selection change the drawing.
// The zone and world helpers make the tables, while MapWindow opens the window, finds dots by name
// and gathers what was chosen and drawn. Input goes through the driver and needs a pump before its
// effects are read, except for click, whose results some tests read directly. Coordinates are
// stored as whole millionths of a degree, rounded to nearest: 52.37 becomes 52370000.
ZoneLocation zone(std::string name, std::string region, std::string city, double latitude, double longitude) {
  return ZoneLocation{std::move(name),
                      std::move(region),
                      std::move(city),
                      static_cast<std::int32_t>(std::lround(latitude * 1e6)),
                      static_cast<std::int32_t>(std::lround(longitude * 1e6))};
}

// West to east, as the table gives them.
std::vector<ZoneLocation> world() {
  // The key tests rely on these positions: 0 is Buenos Aires, 1 Amsterdam, 2 Berlin and 3 Tokyo.
  return {zone("America/Argentina/Buenos_Aires", "America", "Argentina \u00b7 Buenos Aires", -34.6, -58.45),
          zone("Europe/Amsterdam", "Europe", "Amsterdam", 52.37, 4.9),
          zone("Europe/Berlin", "Europe", "Berlin", 52.5, 13.37),
          zone("Asia/Tokyo", "Asia", "Tokyo", 35.65, 139.74)};
}

// Holds the driver, which owns the widgets, and a borrowed pointer to the map inside them. The
// pointer is good only as long as the driver keeps that widget tree.
struct MapWindow {
  TimeZoneMap* map = nullptr;
  std::unique_ptr<kavo_ui::testing::Driver> driver;

  MapWindow(std::vector<ZoneLocation> zones, std::string value, double scale = 1.0) {
    auto owned =
        std::make_unique<TimeZoneMap>(std::move(zones), std::move(value), *time_date_choice_binding("timezone"));
    // Taken before the map is moved into the column; afterwards owned is empty and could not give
    // the address.
    map = owned.get();
    kavo_ui::Column column;
    column.push(std::move(owned));
    kavo_ui::LaunchDescription description;
    description.app_id = "so.kavo.settings-test";
    // A lambda that held the unique_ptr itself could not be copied, so it shares a holder instead.
    // The factory moves the widget out, which means it can deliver it only once.
    auto holder = std::make_shared<std::unique_ptr<kavo_ui::Widget>>(kavo_ui::boxed(std::move(column)));
    description.app_factory = [holder] { return std::move(*holder); };
    kavo_ui::testing::DriverOptions options;
    options.size = kavo_ui::SurfaceSize{1280, 800, scale};
    driver = std::move(kavo_ui::testing::Driver::open(std::move(description), options).value());
    // The first frame lays the map out, so that project() and inner() have a real rectangle to
    // work from.
    driver->run_frame();
  }

  // An unknown name records a failure and returns a default point. The test then runs on, but it
  // is already marked as failed.
  Point dot(std::string_view name) const {
    for (std::size_t i = 0; i < map->zone_list().size(); ++i) {
      if (map->zone_list()[i].name == name) {
        return map->project(i);
      }
    }
    ADD_FAILURE() << "no dot for " << name;
    return {};
  }

  // Lists the zones queued so far, in order, and checks that each invocation is for the timezone
  // action. A missing or non-text choice becomes an empty string, so the caller's comparison fails
  // without reading through a null pointer.
  std::vector<std::string> chosen() const {
    std::vector<std::string> names;
    for (const auto& invocation : driver->invocations()) {
      EXPECT_EQ(invocation.action_id, "timezone");
      const auto* choice = invocation.args.get("choice");
      names.push_back(choice != nullptr && choice->is_string() ? choice->get<std::string>() : "");
    }
    return names;
  }

  // What the map draws, recorded apart from the rest of the window.
  kavo_ui::Scene drawn() const {
    kavo_ui::Scene scene;
    kavo_ui::FixedAdvanceTextMeasurer measurer;
    kavo_ui::TextRenderer text(scene, measurer);
    map->draw(scene, kavo_ui::Affine{}, text, kavo_ui::Theme::dark(), kavo_ui::PaintContext{});
    return scene;
  }

  // Copies the strings, so the result may outlive a scene made only for the call.
  static std::vector<std::string> texts(const kavo_ui::Scene& scene) {
    std::vector<std::string> found;
    for (const auto* text : scene.all<kavo_ui::TextCommand>()) {
      found.push_back(text->text);
    }
    return found;
  }
};

// The two cases bracket the reach of a click: 10 px from a dot still chooses it, 11.5 px does not.
TEST(TimeZoneMap, AClickChoosesTheNearestDotWithinReach) {
  // Two dots on the equator a few degrees apart; the window is drawn at twice
  // the scale, so the click positions reach the map divided by it.
  const std::vector<ZoneLocation> pair = {zone("Zone/West", "Zone", "West", 0, 0),
                                          zone("Zone/East", "Zone", "East", 0, 5)};
  {
    // The starting value is in neither entry of the table, so choosing either dot is a real change
    // and must be queued.
    MapWindow window(pair, "Etc/None", 2.0);
    const Point west = window.dot("Zone/West");
    const double apart = window.dot("Zone/East").x - west.x;
    // Circles of radius 10 and 11 cross only when their centres are more than 1 and less than 21
    // apart. Outside that range the square root below would have no real result.
    ASSERT_GT(apart, 1.0);
    ASSERT_LT(apart, 21.0);
    // 10 px from West and 11 px from East.
    const double along = (apart * apart + 100 - 121) / (2 * apart);
    // The click stands where the two circles cross. With the dots 10 px apart, along is (100 + 100
    // - 121) / 20 = 3.95 and the height is about 9.19; East is then 6.05 px away sideways, which
    // gives 11 px in all.
    window.driver->click(Point{west.x + along, west.y + std::sqrt(100 - along * along)});
    EXPECT_EQ(window.chosen(), std::vector<std::string>{"Zone/West"});
    EXPECT_EQ(window.map->selected_value(), "Zone/West");
    EXPECT_TRUE(window.map->is_focused());
  }
  {
    MapWindow window(pair, "Etc/None", 2.0);
    const Point west = window.dot("Zone/West");
    // West of both dots, so West is the nearer one and its distance of 11.5 px decides. The cursor
    // icon must agree with the click and promise nothing here.
    window.driver->click(Point{west.x - 11.5, west.y});
    EXPECT_TRUE(window.driver->invocations().empty());
    EXPECT_EQ(window.map->selected_value(), "Etc/None");
    EXPECT_EQ(window.map->cursor_icon_at(Point{west.x - 11.5, west.y}), std::nullopt);
    EXPECT_EQ(window.map->cursor_icon_at(west), kavo_ui::CursorIcon::Pointer);
  }
}

TEST(TimeZoneMap, KeysMoveTheCursorAndEnterChoosesIt) {
  {
    // With a value that has no dot, the cursor starts at the first zone.
    MapWindow window(world(), "Etc/Unmapped");
    window.driver->key(KeyCode::Tab);
    window.driver->pump();
    ASSERT_TRUE(window.map->is_focused());
    EXPECT_EQ(window.map->cursor_index(), 0U);
  }
  MapWindow window(world(), "Asia/Tokyo");
  window.driver->key(KeyCode::Tab);
  window.driver->pump();
  ASSERT_TRUE(window.map->is_focused());
  EXPECT_EQ(window.map->cursor_index(), 3U);
  // The cursor already stands on the last of four zones and stays there; it does not wrap round to
  // the first.
  window.driver->key(KeyCode::ArrowRight);
  window.driver->pump();
  EXPECT_EQ(window.map->cursor_index(), 3U);
  window.driver->key(KeyCode::ArrowLeft);
  window.driver->pump();
  EXPECT_EQ(window.map->cursor_index(), 2U);
  // Arrow keys move only the cursor. Nothing is queued until Enter or Space chooses the zone under
  // it.
  EXPECT_TRUE(window.driver->invocations().empty());
  window.driver->key(KeyCode::Enter);
  window.driver->pump();
  EXPECT_EQ(window.chosen(), std::vector<std::string>{"Europe/Berlin"});
  // The chosen zone again: nothing more is queued.
  window.driver->click(window.dot("Europe/Berlin"));
  window.driver->key(KeyCode::Space);
  window.driver->pump();
  // The single invocation is the one from Enter above.
  EXPECT_EQ(window.driver->invocations().size(), 1U);
}

// The value names a real zone, yet without a table the map takes no focus and shows its notice in
// place of the "Selected:" caption.
TEST(TimeZoneMap, WithoutZonesDrawsOnlyTheEmptyMap) {
  MapWindow window({}, "Europe/Amsterdam");
  EXPECT_FALSE(window.map->is_focusable());
  const auto scene = window.drawn();
  const auto fills = scene.all<kavo_ui::FillCommand>();
  ASSERT_EQ(fills.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<kavo_ui::RoundedRect>(fills[0]->shape));
  const auto strokes = scene.all<kavo_ui::StrokeCommand>();
  // One rounded rectangle and eight paths. With the single fill above also a rectangle, no circle
  // is left that could be a dot.
  ASSERT_EQ(strokes.size(), 9U);
  EXPECT_TRUE(std::holds_alternative<kavo_ui::RoundedRect>(strokes[0]->shape));
  for (std::size_t i = 1; i < strokes.size(); ++i) {
    EXPECT_TRUE(std::holds_alternative<kavo_ui::BezPath>(strokes[i]->shape)) << i;
  }
  EXPECT_EQ(MapWindow::texts(scene), std::vector<std::string>{std::string(no_map_coordinates_text)});
}

TEST(TimeZoneMap, HoverRingsADotAndNamesItInTheCaption) {
  MapWindow window(world(), "Europe/Amsterdam");
  // Among the strokes, circles are the hover rings, so their radii tell both how many rings there
  // are and how large.
  const auto rings = [&] {
    std::vector<double> radii;
    const auto scene = window.drawn();
    for (const auto* stroke : scene.all<kavo_ui::StrokeCommand>()) {
      if (const auto* circle = std::get_if<kavo_ui::Circle>(&stroke->shape)) {
        radii.push_back(circle->radius);
      }
    }
    return radii;
  };
  EXPECT_EQ(MapWindow::texts(window.drawn()), std::vector<std::string>{"Selected: Europe/Amsterdam"});
  EXPECT_TRUE(rings().empty());

  window.driver->move_pointer(window.dot("America/Argentina/Buenos_Aires"));
  window.driver->pump();
  EXPECT_EQ(MapWindow::texts(window.drawn()), std::vector<std::string>{"Argentina \u00b7 Buenos Aires — America"});
  // The doubles are compared without tolerance, so the expected radius is written as a sum and not
  // as a rounded 6.2.
  EXPECT_EQ(rings(), std::vector<double>{2.2 + 4});
  EXPECT_EQ(window.map->tooltip(), "America/Argentina/Buenos_Aires");

  const auto inner = window.map->inner();
  // A point just inside the lower left corner: the pointer leaves the dot but not the map, and
  // caption, ring and tooltip must all go back.
  window.driver->move_pointer(Point{inner.x0 + 1, inner.y1 - 1});
  window.driver->pump();
  EXPECT_EQ(MapWindow::texts(window.drawn()), std::vector<std::string>{"Selected: Europe/Amsterdam"});
  EXPECT_TRUE(rings().empty());
  EXPECT_EQ(window.map->tooltip(), std::nullopt);
}

TEST(TimeZoneMap, ActionsChooseByCursorOrName) {
  MapWindow window(world(), "Europe/Amsterdam");
  const auto record = window.map->accessibility();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->role, 38);
  EXPECT_EQ(record->value, "Europe/Amsterdam");
  // The cursor starts on the selected Amsterdam, so activating it is accepted but changes nothing.
  // Only the move to Tokyo is queued, and the unknown name is refused, which makes one invocation
  // at the end.
  EXPECT_TRUE(window.map->perform_action(kavo_ui::WidgetAction{kavo_ui::WidgetAction::Activate{}}, {}));
  EXPECT_TRUE(window.map->perform_action(kavo_ui::WidgetAction{kavo_ui::WidgetAction::SetValue{"Asia/Tokyo"}}, {}));
  EXPECT_FALSE(window.map->perform_action(kavo_ui::WidgetAction{kavo_ui::WidgetAction::SetValue{"Etc/Nowhere"}}, {}));
  EXPECT_EQ(window.map->selected_value(), "Asia/Tokyo");
  window.driver->pump();
  EXPECT_EQ(window.driver->invocations().size(), 1U);
}

} // namespace
} // namespace settings::panes
