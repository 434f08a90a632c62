// The zone the device is in when the time service does not report one, read
// from fixture files, and the zones the selector offers.

#include "panes/time_date/time_zone_source.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using Zones = std::vector<std::string>;

// Checks how the device's zone is found, first from the service's report, then from the zone file,
// then from the target of the localtime link, and last from a fixed fallback, and which zones the
// selector offers for it. The cases are table rows, each with its inputs and the expected result.
// An unset optional in ZoneCase means that the source does not exist for that row: nothing
// reported, no file written or no link made.
struct ZoneCase {
  std::string name;
  std::optional<std::string> reported;
  std::optional<std::string> timezone_file;
  std::optional<std::string> link_target;
  std::string zone;
};

// The first row gives three sources that disagree, so it shows which one wins. Later rows take
// sources away one by one until Europe/Amsterdam remains as the fallback.
TEST(CurrentTimeZone, TakesTheFirstSourceThatNamesAZone) {
  const std::vector<ZoneCase> cases = {
      {"the service's zone wins", "UTC", "Asia/Tokyo\n", "/usr/share/zoneinfo/Europe/Berlin", "UTC"},
      {"the zone file is trimmed", std::nullopt, "  Asia/Tokyo\n", "/usr/share/zoneinfo/Europe/Berlin", "Asia/Tokyo"},
      {"the link names the zone after zoneinfo/",
       std::nullopt,
       std::nullopt,
       "/usr/share/zoneinfo/Europe/Berlin",
       "Europe/Berlin"},
      {"only the first zoneinfo/ counts",
       std::nullopt,
       std::nullopt,
       "../zoneinfo/posix/zoneinfo/America/New_York",
       "posix/zoneinfo/America/New_York"},
      {"a blank zone file falls through", std::nullopt, " \t\n", "/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata"},
      {"a link without zoneinfo/ does not apply", std::nullopt, std::nullopt, "/etc/UTC", "Europe/Amsterdam"},
      {"a link ending in zoneinfo/ does not apply",
       std::nullopt,
       std::nullopt,
       "/usr/share/zoneinfo/",
       "Europe/Amsterdam"},
      {"no source gives the fallback", std::nullopt, std::nullopt, std::nullopt, "Europe/Amsterdam"},
  };
  for (const auto& c : cases) {
    // A new directory for each row keeps a file or link of an earlier row from answering for a
    // later one.
    kavo_test::TempDir dir;
    const TimeZoneFiles files{dir / "timezone", dir / "localtime"};
    if (c.timezone_file) {
      kavo_test::write_file(files.timezone, *c.timezone_file);
    }
    if (c.link_target) {
      // A symbolic link may point at nothing. The zone comes from the text of the target, so these
      // rows need no installed zone files.
      std::filesystem::create_symlink(*c.link_target, files.localtime);
    }
    os_actions::time::TimeSyncStatus status;
    status.timezone = c.reported;
    EXPECT_EQ(current_time_zone(status, files), c.zone) << c.name;
  }
}

TEST(CurrentTimeZone, AFileInPlaceOfTheLinkDoesNotApply) {
  kavo_test::TempDir dir;
  // The directory holds a zone file with the same bytes as localtime, yet no zone is found: only a
  // link's target counts, not matching content.
  kavo_test::write_file(dir / "zoneinfo" / "Europe" / "Berlin", "TZif");
  kavo_test::write_file(dir / "localtime", "TZif");
  EXPECT_EQ(zone_of_link(dir / "localtime"), std::nullopt);
}

TEST(CurrentTimeZone, ALinkThatIsNotUtf8StillNamesItsZone) {
  kavo_test::TempDir dir;
  // The byte e9 followed by a slash is not valid UTF-8. It is replaced by U+FFFD, whose UTF-8
  // bytes are ef bf bd, and the rest of the name is kept.
  std::filesystem::create_symlink("/usr/share/zoneinfo/Caf\xe9/Zone", dir / "localtime");
  EXPECT_EQ(zone_of_link(dir / "localtime"), "Caf\xef\xbf\xbd/Zone");
}

TEST(SelectableZones, HoldTheCurrentZone) {
  struct Case {
    std::string name;
    std::expected<Zones, std::string> listed;
    std::string zone;
    Zones offered;
  };
  // The list is sorted only when the current zone has to be added; otherwise it keeps its order,
  // even an unsorted one. Sorting by bytes puts capitals first: A is 41 and E is 45 in hex, while
  // a is 61.
  const std::vector<Case> cases = {
      {"a listed zone keeps the service's order",
       Zones{"UTC", "Europe/Berlin", "Asia/Tokyo"},
       "Asia/Tokyo",
       {"UTC", "Europe/Berlin", "Asia/Tokyo"}},
      {"a missing zone is added and the list sorted",
       Zones{"UTC", "Europe/Berlin", "Africa/Cairo"},
       "Asia/Tokyo",
       {"Africa/Cairo", "Asia/Tokyo", "Europe/Berlin", "UTC"}},
      {"bytes decide the order",
       Zones{"america/lower", "Etc/UTC"},
       "America/Upper",
       {"America/Upper", "Etc/UTC", "america/lower"}},
      {"a failed list offers the current zone alone",
       std::unexpected(std::string("Failed to read list of time zones")),
       "Europe/Amsterdam",
       {"Europe/Amsterdam"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectable_zones(c.listed, c.zone), c.offered) << c.name;
  }
}

} // namespace
} // namespace settings::panes
