/*
 * Tests the reader of compiled zone files, both on the zones installed on the machine and on files
 * built byte by byte by the fixture. parse_tzif decides whether bytes are a valid file, and
 * utc_offset finds a zone by folder and name and gives its offset at an instant. Whatever cannot
 * be read, be it a bad name, a damaged file or a link that leads outside, must come out as offset
 * 0.
 */
#include <os_actions/tzif.hpp>

#include <kavo_test/temp_dir.hpp>

#include "tzif_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kavo_test::bytes_of;
using kavo_test::TzifFixture;
using os_actions::tzif::parse_tzif;
using os_actions::tzif::utc_offset;

std::chrono::sys_seconds at(std::int64_t seconds) {
  return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

// All four offsets differ, so a result tells where it was read: 1234 before the first transition,
// 7200 after it, 3600 from the last type and 18000 from the footer.
const TzifFixture three_offsets = {
    '2',
    {{1234, 0}, {3600, 0}, {7200, 1}},
    {{1000000000, 2}, {1100000000, 1}},
    "<+05>-5",
};

class Tzif : public ::testing::Test {
protected:
  // Writes the fixture over the same Test/Zone file each time, so the whole way from name to
  // offset is tested, not just the parser.
  std::int64_t offset_of(const TzifFixture& zone, std::int64_t instant) {
    kavo_test::write_file(zoneinfo() / "Test" / "Zone", bytes_of(zone));
    return utc_offset(zoneinfo(), "Test/Zone", at(instant)).count();
  }
  std::filesystem::path zoneinfo() const { return dir / "zoneinfo"; }

  kavo_test::TempDir dir;
};

TEST_F(Tzif, ReadsTheInstalledZones) {
  // These cases need the time zone database of the machine at this place.
  const std::filesystem::path installed = "/usr/share/zoneinfo";
  struct Case {
    std::string name;
    std::string zone;
    std::int64_t instant;
    std::int64_t offset;
  };
  // Berlin changes at 01:00 UTC on 29 March 2026, which is 1774746000. The two instants in the
  // year 2100 must be answered by the footer rule if the file's transitions end earlier. The odd
  // spellings mostly point at Tokyo, so a name wrongly accepted would show as 32400 instead of 0.
  const std::vector<Case> cases = {
      {"the last second of winter time", "Europe/Berlin", 1774745999, 3600},
      {"the first second of summer time", "Europe/Berlin", 1774746000, 7200},
      {"the last second of summer time", "America/New_York", 1793512799, -4 * 3600},
      {"the first second of winter time", "America/New_York", 1793512800, -5 * 3600},
      {"a southern summer", "Australia/Sydney", 1800014400, 11 * 3600},
      {"a zone without daylight time", "Asia/Tokyo", 1782907200, 9 * 3600},
      {"a zone at +13", "Pacific/Tongatapu", 1782907200, 13 * 3600},
      {"a zone at +14", "Pacific/Kiritimati", 1782907200, 14 * 3600},
      {"summer long after the last transition", "Europe/Berlin", 4118126400, 7200},
      {"winter long after the last transition", "Europe/Berlin", 4102488000, 3600},
      {"a link", "Japan", 1782907200, 9 * 3600},
      {"an unknown zone", "Mars/Olympus_Mons", 1782907200, 0},
      {"an empty name", "", 1782907200, 0},
      {"an absolute name", "/usr/share/zoneinfo/Asia/Tokyo", 1782907200, 0},
      {"a name that climbs out and back", "../zoneinfo/Asia/Tokyo", 1782907200, 0},
      {"a name with a dot", "Asia/./Tokyo", 1782907200, 0},
      {"a name with a blank", "Asia/Tokyo ", 1782907200, 0},
      {"a name with a newline", "Asia/Tokyo\n", 1782907200, 0},
      {"a folder", "Asia", 1782907200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.zone);
    EXPECT_EQ(utc_offset(installed, c.zone, at(c.instant)).count(), c.offset);
  }
}

TEST_F(Tzif, ReadsTheTransitionsAndThenTheFooter) {
  auto version_1 = three_offsets;
  // A zero byte is how version 1 is marked in the format. It makes bytes_of write the 32-bit data
  // alone, with no footer.
  version_1.version = 0;
  auto not_a_rule = three_offsets;
  not_a_rule.footer = "not a rule";
  auto no_rule = three_offsets;
  no_rule.footer = "";
  auto version_3 = three_offsets;
  version_3.version = '3';
  // The single type has the offset 1234, which would show if the footer were ignored. The instant
  // used with it is 1 July 2030, so the rule gives summer time, 7200.
  const TzifFixture only_a_rule = {'2', {{1234, 0}}, {}, "CET-1CEST,M3.5.0,M10.5.0/3"};
  struct Case {
    std::string name;
    TzifFixture zone;
    std::int64_t instant;
    std::int64_t offset;
  };
  // A transition belongs to the new offset from its own second on. At the last transition,
  // 1100000000, the footer already takes over from type 1, so the result is 18000 and not 3600.
  // Without a usable rule that last type stays in effect.
  const std::vector<Case> cases = {
      {"before the first transition, the first type", three_offsets, 999999999, 1234},
      {"at a transition, its type", three_offsets, 1000000000, 7200},
      {"before the last transition", three_offsets, 1099999999, 7200},
      {"from the last transition on, the footer", three_offsets, 1100000000, 5 * 3600},
      {"a later version is read alike", version_3, 2000000000, 5 * 3600},
      {"a version 1 file keeps its last type", version_1, 2000000000, 3600},
      {"a version 1 file at a transition", version_1, 1000000000, 7200},
      {"a footer that is not a rule keeps the last type", not_a_rule, 2000000000, 3600},
      {"an empty footer keeps the last type", no_rule, 2000000000, 3600},
      {"without transitions the footer holds throughout", only_a_rule, 1909094400, 7200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offset_of(c.zone, c.instant), c.offset);
  }
}

TEST_F(Tzif, AFileThatIsNotAZoneReadsAsUtc) {
  const std::string whole = bytes_of(three_offsets);
  // The first header takes 44 bytes, its one local type 6 and the designations 4, so the second
  // header starts at byte 58. The cuts below are measured from there.
  const std::size_t second_header = 44 + 4 + 6 + 4;
  auto bad_index = three_offsets;
  // The types are numbered 0 to 2, so 3 is the first that does not exist.
  bad_index.transitions[1].type = 3;
  auto descending = three_offsets;
  // One second before the first transition at 1000000000.
  descending.transitions[1].at = 999999999;
  auto bad_dst = three_offsets;
  bad_dst.types[1].is_dst = 2;
  auto no_types = three_offsets;
  no_types.types.clear();
  // The transitions go too. Otherwise the file would already fail for pointing at missing types.
  no_types.transitions.clear();
  auto unknown_version = three_offsets;
  unknown_version.version = '1';
  auto lowest_offset = three_offsets;
  // This value has no positive counterpart in 32 bits, so negating it would overflow.
  lowest_offset.types[1].offset = INT32_MIN;
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The 64-bit data is 40 bytes long, so 20 stops halfway. The footer is 7 characters between two
  // newlines, so taking off 9 bytes leaves the file ending right after its data.
  const std::vector<Case> cases = {
      {"an empty file", ""},
      {"a file cut in its header", whole.substr(0, 43)},
      {"a file cut in its 32-bit data", whole.substr(0, 50)},
      {"a file cut in its second header", whole.substr(0, second_header + 10)},
      {"a file cut in its 64-bit data", whole.substr(0, second_header + 44 + 20)},
      {"a file cut before its footer", whole.substr(0, whole.size() - 9)},
      {"a footer without its closing newline", whole.substr(0, whole.size() - 1)},
      {"another magic", "TZjf" + whole.substr(4)},
      {"an unknown version", bytes_of(unknown_version)},
      {"a transition to a type that does not exist", bytes_of(bad_index)},
      {"transitions out of order", bytes_of(descending)},
      {"a daylight flag that is neither 0 nor 1", bytes_of(bad_dst)},
      {"no local time types", bytes_of(no_types)},
      {"an offset the format forbids", bytes_of(lowest_offset)},
  };
  // Shows first that the unbroken file gives 18000. Without this, a 0 below could come from the
  // fixture and not from the damage.
  ASSERT_EQ(offset_of(three_offsets, 2000000000), 5 * 3600) << "the unbroken fixture reads";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_tzif(c.bytes).has_value());
    kavo_test::write_file(zoneinfo() / "Test" / "Zone", c.bytes);
    EXPECT_EQ(utc_offset(zoneinfo(), "Test/Zone", at(2000000000)).count(), 0);
  }
}

TEST_F(Tzif, ReadsOnlyInsideTheFolder) {
  const std::string zone = bytes_of(three_offsets);
  kavo_test::write_file(zoneinfo() / "Test" / "Zone", zone);
  // The same valid zone as inside the folder, so a 0 can only come from where the file lies.
  kavo_test::write_file(dir / "elsewhere" / "Zone", zone);
  // The target is relative to the folder of the link, so it resolves to zoneinfo/Test/Zone and
  // stays inside.
  std::filesystem::create_symlink("../Test/Zone", zoneinfo() / "Test" / "Link");
  std::filesystem::create_symlink(dir / "elsewhere" / "Zone", zoneinfo() / "Escape");
  std::filesystem::create_symlink(dir / "elsewhere", zoneinfo() / "Out");
  // Here the zone folder itself is reached by a link. That must keep working, so being inside
  // cannot be judged by comparing a resolved file with the unresolved folder name.
  std::filesystem::create_symlink(zoneinfo(), dir / "linked-zoneinfo");
  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::string zone;
    std::int64_t offset;
  };
  const std::vector<Case> cases = {
      {"a zone file", zoneinfo(), "Test/Zone", 5 * 3600},
      {"a link to a zone in the folder", zoneinfo(), "Test/Link", 5 * 3600},
      {"a folder reached by a link", dir / "linked-zoneinfo", "Test/Zone", 5 * 3600},
      {"a link to a file outside", zoneinfo(), "Escape", 0},
      {"a link to a folder outside", zoneinfo(), "Out/Zone", 0},
      {"a folder that does not exist", dir / "missing", "Test/Zone", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utc_offset(c.folder, c.zone, at(2000000000)).count(), c.offset);
  }
}

} // namespace
