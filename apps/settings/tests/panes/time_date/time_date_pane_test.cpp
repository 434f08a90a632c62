// What the Time & Date page shows of the device's time service, its zone
// files and the stored clock format, and when it builds the page again.

#include "panes/time_date/time_date_pane.hpp"
#include "panes/time_date/time_zone_map.hpp"
#include "time_date_fixture.hpp"

#include <kavo_test/page_builds.hpp>
#include <os_actions/system_path.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using testing::Json;
using testing::time_section;
using testing::TimeDateWindow;
using Texts = std::vector<std::string>;

TEST(TimeDatePage, ShowsTheCardsWithTheServicesReportAndTheClock) {
  TimeDateWindow window;
  window.open();
  const Texts cards = {"Clock", "Time-zone map", "Automatic time source", "Display"};
  for (const auto& card : cards) {
    EXPECT_TRUE(kavo_test::shows(window.texts(), card)) << card;
  }
  // The pinned clock is 13:05 UTC and Amsterdam is one hour ahead in December, so the page must
  // convert to the device's zone to show 14:05.
  EXPECT_EQ(window.value_of("Current time"), "14:05");
  EXPECT_EQ(window.value_of("Current date"), "Saturday 12 December 2026");
  EXPECT_EQ(window.value_of("Synchronization"), "Synchronized");
  EXPECT_EQ(window.value_of("Source"), "pool.ntp.org");
  EXPECT_EQ(window.value_of("Clock format"), "24-hour") << "no stored locale reads as the 24-hour default";
  ASSERT_NE(window.toggle("time.auto"), nullptr);
  EXPECT_TRUE(window.toggle("time.auto")->is_on());
  ASSERT_NE(window.toggle("time.h24"), nullptr);
  EXPECT_TRUE(window.toggle("time.h24")->is_on());
  ASSERT_NE(window.zone_selector(), nullptr);
  EXPECT_EQ(window.zone_selector()->selected(), "Europe/Amsterdam");
  EXPECT_EQ(window.zone_selector()->options(), (Texts{"Asia/Tokyo", "Europe/Amsterdam", "Europe/Berlin", "UTC"}));
}

TEST(TimeDatePage, MapsTheAcceptedZonesOfTheInstalledTablesUnderTheClock) {
  TimeDateWindow window;
  window.open();
  const auto shown = window.texts();
  // Gives a text's position on the page, so a smaller number means the card stands higher.
  const auto at = [&](std::string_view text) { return std::ranges::find(shown, text) - shown.begin(); };
  EXPECT_LT(at("Clock"), at("Time-zone map"));
  EXPECT_LT(at("Time-zone map"), at("Automatic time source"));
  // Of the service's four zones the table places Tokyo and Berlin; UTC has no
  // region and Amsterdam is no longer a zone of its own in zone1970.tab.
  EXPECT_TRUE(kavo_test::shows(shown,
                               "Showing 2 installed zones with coordinates published by tzdata. This chooses a zone; "
                               "it does not detect your location. Aliases remain in the selector."));
  auto* map = kavo_test::find_widget<TimeZoneMap>(window.driver->root(), time_zone_map_id);
  ASSERT_NE(map, nullptr);
  Texts placed;
  for (const auto& zone : map->zone_list()) {
    placed.push_back(zone.name);
  }
  // The map's order is not the service's, which lists Asia/Tokyo before Europe/Berlin.
  EXPECT_EQ(placed, (Texts{"Europe/Berlin", "Asia/Tokyo"}));
  // The current zone stays selected even though the map has no point for it.
  EXPECT_EQ(map->selected_value(), "Europe/Amsterdam");
}

TEST(TimeDatePage, SynchronizationAndSourceReadWhatTheServiceReports) {
  struct Case {
    std::string name;
    // An empty optional removes the key from the device's section, which is a different case from
    // a reported false: false reads as disabled, a missing key as not reported.
    std::optional<bool> ntp;
    std::optional<bool> synchronized;
    std::optional<std::string> source;
    std::string synchronization;
    std::string shown_source;
    // With no report at all the switch is expected to stand on, so a missing value is not taken
    // for a disabled one.
    bool automatic;
  };
  const std::vector<Case> cases = {
      {"synchronized", true, true, "pool.ntp.org", "Synchronized", "pool.ntp.org", true},
      {"waiting", true, false, "pool.ntp.org", "Waiting for synchronization", "pool.ntp.org", true},
      {"disabled",
       false,
       false,
       std::nullopt,
       "Automatic time is disabled",
       "Not reported by the active NTP provider",
       false},
      {"unreported",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "Not reported by the time service",
       "Not reported by the active NTP provider",
       true},
  };
  for (const auto& c : cases) {
    Json time = time_section();
    for (auto [key, value] : {std::pair{"ntp", c.ntp}, std::pair{"synchronized", c.synchronized}}) {
      // The assignment and the erase return different types, and a conditional expression needs
      // one, so both sides are cast to void.
      value ? void(time[key] = *value) : void(time.erase(key));
    }
    c.source ? void(time["source"] = *c.source) : void(time.erase("source"));
    // A new window for each case brings its own sandbox, so no key carries over from the case
    // before.
    TimeDateWindow window;
    window.open(time);
    EXPECT_EQ(window.value_of("Synchronization"), c.synchronization) << c.name;
    EXPECT_EQ(window.value_of("Source"), c.shown_source) << c.name;
    ASSERT_NE(window.toggle("time.auto"), nullptr) << c.name;
    EXPECT_EQ(window.toggle("time.auto")->is_on(), c.automatic) << c.name;
  }
}

TEST(TimeDatePage, AClockTheServiceCannotGiveShowsADash) {
  TimeDateWindow window;
  // The fault hits the reading of the clock alone. The date comes through as usual, so one failed
  // value does not blank the other.
  window.open(time_section(), {{"time.now_clock", "clock unavailable"}});
  EXPECT_EQ(window.value_of("Current time"), "—");
  EXPECT_EQ(window.value_of("Current date"), "Saturday 12 December 2026");
}

// The service reports no zone: the device's own zone files name it.
TEST(TimeDatePage, WithoutAReportedZoneTheZoneFilesNameIt) {
  struct Case {
    std::string name;
    std::optional<std::string> timezone_file;
    std::optional<std::string> link_target;
    std::string zone;
  };
  // The cases fix the order of the sources: the zone file wins over the link, with the blanks and
  // the line break around its name removed, and the link's zone is the part after "zoneinfo/".
  // With neither, the page falls back to Europe/Amsterdam, which here cannot come from the section
  // because its key was erased.
  const std::vector<Case> cases = {
      {"the link", std::nullopt, "/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
      {"the zone file", "  Asia/Tokyo\n", "/usr/share/zoneinfo/Europe/Berlin", "Asia/Tokyo"},
      {"neither", std::nullopt, std::nullopt, "Europe/Amsterdam"},
  };
  for (const auto& c : cases) {
    TimeDateWindow window;
    Json time = time_section();
    time.erase("timezone");
    kavo_test::write_device(window.sandbox, Json{{"time", time}}.dump());
    // Both files have to be in place before the window opens, since the page settles its zone from
    // them when it is built.
    if (c.timezone_file) {
      kavo_test::write_file(os_actions::system_path("/etc/timezone"), *c.timezone_file);
    }
    if (c.link_target) {
      const auto link = os_actions::system_path("/etc/localtime");
      // create_symlink does not create missing parent directories, so they are made first.
      std::filesystem::create_directories(link.parent_path());
      std::filesystem::create_symlink(*c.link_target, link);
    }
    window.open(time);
    ASSERT_NE(window.zone_selector(), nullptr) << c.name;
    EXPECT_EQ(window.zone_selector()->selected(), c.zone) << c.name;
  }
}

TEST(TimeDatePage, TheSelectorAlwaysOffersTheCurrentZone) {
  Json time = time_section();
  // A zone that the service reports as current but leaves out of its list. The selector must add
  // it, or it could not show the selected value.
  time["timezone"] = "Africa/Cairo";
  TimeDateWindow unlisted;
  unlisted.open(time);
  ASSERT_NE(unlisted.zone_selector(), nullptr);
  EXPECT_EQ(unlisted.zone_selector()->options(),
            (Texts{"Africa/Cairo", "Asia/Tokyo", "Europe/Amsterdam", "Europe/Berlin", "UTC"}));
  EXPECT_EQ(unlisted.zone_selector()->selected(), "Africa/Cairo");

  TimeDateWindow failed;
  // When the list itself fails, the current zone is still there as the one option, so the selector
  // is shown and not left empty.
  failed.open(time_section(), {{"time.list_timezones", "Failed to read list of time zones"}});
  ASSERT_NE(failed.zone_selector(), nullptr);
  EXPECT_EQ(failed.zone_selector()->options(), (Texts{"Europe/Amsterdam"}));
}

TEST(TimeDatePage, ANewMinuteBuildsThePageOnceAndQuietFramesKeepIt) {
  TimeDateWindow window;
  window.open();
  auto* pane = kavo_test::find_widget<TimeDatePane>(window.driver->root());
  ASSERT_NE(pane, nullptr);
  // The address of the shown page serves as its identity: as long as the pointer is the same, the
  // page has not been built again.
  const auto* page = kavo_test::shown_page(*pane);
  // The device's clock is pinned in its file, so ten seconds of driver time do not change the
  // minute on the page. The returned count must be above zero, or the comparison below would say
  // nothing.
  EXPECT_GT(window.driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page) << "the same minute keeps the page";

  Json time = time_section();
  // Sixty seconds more turns 14:05 into 14:06. Rewriting the device is what moves the clock, and
  // the page picks it up during the next advance.
  time["now"] = testing::pinned_now + 60;
  kavo_test::write_device(window.sandbox, Json{{"time", time}}.dump());
  EXPECT_GT(window.driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(window.value_of("Current time"), "14:06");
  // Taken again because the new minute brought a new page. The last advance then checks that this
  // one is kept too.
  page = kavo_test::shown_page(*pane);
  EXPECT_GT(window.driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);
}

} // namespace
} // namespace settings::panes
