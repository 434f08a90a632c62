// The Region & Formats page in the window of the default device: a person's
// choice in a dropdown, the commit it leaves, and the clock format that the
// Time & Date switch stores in the same record.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "page_texts.hpp"
#include "panes/region/region_pane.hpp"
#include "prefs/settings_document.hpp"
#include "section_nodes/time_date_resource.hpp"

#include <kavo_test/drawn_text.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::testing::Driver;
using Texts = std::vector<std::string>;

// The driver clicks at a point, so a widget is hit through the middle of its rectangle: x from 10
// to 30 gives 20.
kavo_ui::Point centre(const kavo_ui::Rect& rect) {
  return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

using kavo_test::shows;

// Opens the window anew for each test. The sandbox is a member, so it is already in place when
// SetUp runs and the window meets the sandbox's settings instead of the user's.
class RegionPage : public kavo_test::SectionWindow {
protected:
  void SetUp() override { open_window(); }

  // The pump lets the window act on the selection; a test that looked for the page's widgets
  // before it could still find the former section.
  void open_region() {
    app().select_section(SettingsSection::region_formats);
    driver->pump();
  }
  Texts texts() { return panes::testing::page_texts(driver->root()); }

  kavo_test::XdgSandbox sandbox;
};

// The record is written after SetUp opened the window but before the section is selected, so the
// page has to show values stored in between. It names two of the six members, and the other four
// dropdowns are expected to show their defaults.
TEST_F(RegionPage, TheDropdownsDrawTheStoredValuesAsTheirChoice) {
  kavo_test::write_file(*settings_json_path(),
                        R"({"version": 1, "locale": {"currency": "EUR", "time_format": "H12"}})");
  open_region();
  const kavo_ui::Theme& theme = driver->loop().theme();
  const Texts expected = {
      "EUR", "ISO (2023-03-15)", "12-hour (2:05 PM)", "Metric (°C, km, kg)", "1,234,567.89", "Monday"};
  const auto shown = panes::testing::dropdowns(driver->root());
  // Stops on a different count, because the loop uses one index for both lists.
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // shown_choice falls back to the placeholder, so it could not tell a real choice from a hint.
    // Asking for selected() and for the drawn text in the primary colour does.
    EXPECT_EQ(shown[i]->selected(), expected[i]);
    EXPECT_EQ(kavo_test::drawn_texts(*shown[i], theme),
              (std::vector<kavo_test::DrawnText>{{expected[i], theme.colors.text_primary}}));
  }
}

TEST_F(RegionPage, ChoosingImperialInTheWindowStoresItAndPreviewsIt) {
  open_region();
  EXPECT_EQ(panes::testing::shown_choices(driver->root()),
            (Texts{"USD", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1,234,567.89", "Monday"}));
  for (std::string_view text : {"Formats", "Preview", "Shared with your apps", "$1,234,567.89", "21 °C"}) {
    EXPECT_TRUE(shows(texts(), text)) << text;
  }
  // Writes a picture when the variable names a path, and is skipped otherwise. It is taken before
  // the first click, so it shows the default values with every list closed.
  if (const char* shot = std::getenv("KAVO_REGION_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }

  auto* measurement = panes::testing::dropdown_with_id(driver->root(), "region.measurement");
  ASSERT_NE(measurement, nullptr);
  driver->click(centre(measurement->get_rect()));
  // Looked up again because the click runs the window on and the page may have been rebuilt, which
  // would leave the earlier pointer dangling. The list has to be open on the widget found now.
  measurement = panes::testing::dropdown_with_id(driver->root(), "region.measurement");
  ASSERT_TRUE(measurement->is_open()) << "the open list outlives the frame";
  // Options count from 0, so this is the second entry of the list, the imperial one.
  const auto option = measurement->option_rect(1);
  ASSERT_TRUE(option);
  driver->click(centre(*option));
  driver->pump();

  EXPECT_EQ(load_locale().value_or(Locale{}).measurement, Measurement::Imperial);
  // The preview converts its sample temperature: 21 × 9 / 5 + 32 = 69.8, shown as 70.
  EXPECT_TRUE(shows(texts(), "70 °F"));
  EXPECT_TRUE(shows(texts(), "Imperial (°F, mi, lb)"));
  // Kept in a variable because a second query gives nothing, as the last check of this test shows.
  const auto context = driver->root().commit_context();
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->resource);
  EXPECT_EQ(context->resource->id, "settings.preference:region");
  EXPECT_EQ(context->resource->title, "Region & formats");
  EXPECT_EQ(context->label, "Change region preferences");
  EXPECT_FALSE(driver->root().commit_context()) << "the query clears the interaction";
}

TEST_F(RegionPage, FramesWithoutAChangeKeepThePageAndAChoiceBuildsItOnce) {
  open_region();
  auto* pane = kavo_test::find_widget<panes::RegionPane>(driver->root());
  ASSERT_NE(pane, nullptr);
  // Kept for its address alone: the same address after more frames means that the page was not
  // replaced.
  const auto* page = kavo_test::shown_page(*pane);
  // Asking for more than 0 frames keeps the comparison below from passing just because nothing
  // ran.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);

  auto* currency = panes::testing::dropdown_with_id(driver->root(), "region.currency");
  ASSERT_NE(currency, nullptr);
  const auto eur = std::find(currency->options().begin(), currency->options().end(), "EUR");
  ASSERT_NE(eur, currency->options().end());
  // choose takes a position, so it is worked out from the label and does not depend on the order
  // of the currencies.
  currency->choose(static_cast<std::size_t>(eur - currency->options().begin()));
  EXPECT_EQ(kavo_test::pages_built(*driver, *pane), 1);
  // The choice replaced the page, so its new address becomes the one that the following idle
  // frames have to keep.
  page = kavo_test::shown_page(*pane);
  EXPECT_EQ(load_locale().value_or(Locale{}).currency, Currency::EUR);
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);
}

// Goes through the other section's own binding: false for "24-hour" is encoded as an operation,
// started and polled to its end before the region page opens. That order lets the page read a
// record that already holds the 12-hour clock.
TEST_F(RegionPage, ItShowsTheClockFormatTheTimeAndDateSwitchStored) {
  const auto binding = time_date_toggle_binding("24-hour");
  ASSERT_TRUE(binding);
  const auto invocation = binding->invocation(false);
  ASSERT_TRUE(invocation);
  const auto encoded = binding->spec.encode(invocation->args);
  ASSERT_EQ(driver->start(Driver::ticket(1), kavo_ui::OperationClass::Effect, encoded.operation_type, encoded.payload),
            kavo_ui::StartOutcome::accepted());
  ASSERT_TRUE(driver->poll(Driver::ticket(1)));

  open_region();
  EXPECT_TRUE(shows(panes::testing::shown_choices(driver->root()), "12-hour (2:05 PM)"));
  EXPECT_TRUE(shows(texts(), "2:05 PM"));
}

// An agent's invocations travel the road the agent bridge serves.
TEST_F(RegionPage, AnAgentsChoiceWhileNetworkShowsOpensThePageWithIt) {
  auto& road = kavo_test::install_action_road(*driver);
  driver->pump();
  // Parses the arguments from JSON text. If the road gives no outcome, the check is recorded and
  // not_handled is returned, so that the caller's comparison fails too and an empty outcome is
  // never dereferenced.
  auto invoke = [&](std::string_view resource, std::string_view action, const char* args) {
    auto outcome = kavo_test::invoke_on_road(
        *driver, road, resource, action, kavo_actions::ActionArgs{nlohmann::ordered_json::parse(args)});
    EXPECT_TRUE(outcome) << action;
    return outcome ? outcome->kind : kavo_ui::RoadOutcome::Kind::not_handled;
  };
  // The later move to the region section proves something only if another section shows first.
  ASSERT_EQ(app().current_section(), SettingsSection::network);

  EXPECT_EQ(invoke("settings.section:region_formats", "currency", R"({"choice": "EUR"})"),
            kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(app().current_section(), SettingsSection::region_formats);
  EXPECT_EQ(load_locale().value_or(Locale{}).currency, Currency::EUR);
  EXPECT_TRUE(shows(panes::testing::shown_choices(driver->root()), "EUR"));
  EXPECT_TRUE(shows(texts(), "€1,234,567.89"));

  // The switch writes the record that already holds EUR. The two checks at the end need both
  // values, so a write that dropped the other section's member would be caught.
  EXPECT_EQ(invoke("settings.section:time_date", "24-hour", R"({"value": false})"),
            kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(invoke("settings.section:region_formats", "open", "{}"), kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(app().current_section(), SettingsSection::region_formats);
  EXPECT_TRUE(shows(panes::testing::shown_choices(driver->root()), "12-hour (2:05 PM)"));
  EXPECT_TRUE(shows(panes::testing::shown_choices(driver->root()), "EUR"));
}

} // namespace
} // namespace settings
