// The map's zones read from fixture tables and from the installed tzdata.

#include "panes/time_date/zone_table.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using Names = std::vector<std::string>;

// Checks the reading of zone tables in three steps: a single coordinate, a single line, and whole
// tables with their choice of file and order. The fixture lines have a code, a latitude joined to
// a longitude, an identifier and sometimes a comment, separated by tabs. Line parsing is given the
// accepted identifiers and a set of those already taken, which it updates, so the order of calls
// matters wherever that set is shared. names_of reduces zones to their identifiers, so that
// comparing two lists also compares their order.
Names names_of(const std::vector<ZoneLocation>& zones) {
  Names names;
  for (const auto& zone : zones) {
    names.push_back(zone.name);
  }
  return names;
}

// Sends a coordinate through the coordinate parser and then through a whole line, and returns the
// millionths the zone keeps. The other half of the pair is zero: +5222 as a latitude becomes the
// field +5222+00000, and +00454 as a longitude becomes +0000+00454. A refusal at either step gives
// no value.
std::optional<std::int32_t> stored(std::string_view text, bool latitude) {
  const auto degrees = parse_zone_coordinate(text, latitude);
  if (!degrees) {
    return std::nullopt;
  }
  const ZoneNames accepted{"X/Y"};
  // Starts empty on each call, because X/Y would be refused the second time.
  ZoneNames taken;
  const std::string line =
      latitude ? "XX\t" + std::string(text) + "+00000\tX/Y" : "XX\t+0000" + std::string(text) + "\tX/Y";
  const auto zone = parse_zone_line(line, accepted, taken);
  if (!zone) {
    return std::nullopt;
  }
  return latitude ? zone->latitude_e6 : zone->longitude_e6;
}

TEST(ZoneCoordinate, ParsesDegreesMinutesAndSecondsDigitsOnly) {
  struct Case {
    std::string text;
    bool latitude;
    std::optional<std::int32_t> millionths;
  };
  // Minutes are sixtieths and seconds are 3600ths: +5222 is 52 + 22/60 = 52.366667, and +0045325
  // is 4 + 53/60 + 25/3600 = 4.890278. The sign covers the whole value, so -3436 is -34.6 and not
  // -33.4.
  const std::vector<Case> cases = {
      {"+5222", true, 52'366'667},     {"-3436", true, -34'600'000},      {"+00454", false, 4'900'000},
      {"+0045325", false, 4'890'278},  {"-1763758", false, -176'632'778}, {"+9000", true, 90'000'000},
      {"-18000", false, -180'000'000}, {"-0340", false, std::nullopt}, // a longitude has three degree digits
      {"+05222", true, std::nullopt},                                  // a latitude has two
      {"+9100", true, std::nullopt},                                   // above 90
      {"+9001", true, std::nullopt},                                   // 90 and a minute
      {"+4560", true, std::nullopt},                                   // 60 minutes
      {"+452260", true, std::nullopt},                                 // 60 seconds
      {"+18001", false, std::nullopt},                                 // beyond 180
      {"", true, std::nullopt},        {"5222", true, std::nullopt},   // no sign
      {"+52 2", true, std::nullopt},   {"+5e22", true, std::nullopt},     {"+52.2", true, std::nullopt},
      {"+5222+", true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored(c.text, c.latitude), c.millionths) << c.text;
  }
  // The parser itself returns degrees as a fraction, compared here with a tolerance because the
  // expected values have four decimals.
  EXPECT_NEAR(*parse_zone_coordinate("+5222", true), 52.3667, 1e-4);
  EXPECT_NEAR(*parse_zone_coordinate("+0045325", false), 4.8903, 1e-4);
}

TEST(ZoneLine, TakesTheIdentifierBeforeItsCoordinatesAndLabelsIt) {
  const ZoneNames accepted{"Europe/Amsterdam", "America/Argentina/Buenos_Aires", "UTC", "Asia/Tokyo"};
  // Shared by the calls below on purpose: each zone seen is remembered, and the later refusals
  // depend on it.
  ZoneNames taken;
  EXPECT_EQ(parse_zone_line("NL\t+5222+00454\tEurope/Amsterdam\tcomment", accepted, taken),
            (ZoneLocation{"Europe/Amsterdam", "Europe", "Amsterdam", 52'366'667, 4'900'000}));
  const auto buenos_aires = parse_zone_line("AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires", accepted, taken);
  ASSERT_TRUE(buenos_aires);
  EXPECT_EQ(buenos_aires->region_label, "America");
  // The region is the part before the first slash. In the rest, a slash becomes a middle dot and
  // an underscore a space.
  EXPECT_EQ(buenos_aires->city_label, "Argentina \u00b7 Buenos Aires");

  // The first line of a zone decides, even when its coordinates are bad.
  EXPECT_EQ(parse_zone_line("JP\t+3542+1394\tAsia/Tokyo", accepted, taken), std::nullopt);
  // These coordinates are good, but the line before has already used up Asia/Tokyo. Its longitude
  // +1394 had four digits where five or seven are needed.
  EXPECT_EQ(parse_zone_line("JP\t+353916+1394441\tAsia/Tokyo", accepted, taken), std::nullopt);
  // Refused for the same reason: the first call of this test took Amsterdam.
  EXPECT_EQ(parse_zone_line("NL\t+5222+00454\tEurope/Amsterdam", accepted, taken), std::nullopt);

  for (const std::string_view line : {
           "ZZ\t+0000+00000\tUTC",            // no region part
           "ZZ\t+0000+00000\tEurope/Nowhere", // not accepted
           "ZZ +0000+00000 Europe/Amsterdam", // spaces are no separator
           "ZZ\t+0000+00000",                 // two fields
           "ZZ\t+000000000\tEurope/Paris",    // one sign only
       }) {
    // An empty set for each line, so that a refusal comes from the line itself and not from a zone
    // taken earlier.
    ZoneNames fresh;
    EXPECT_EQ(parse_zone_line(line, accepted, fresh), std::nullopt) << line;
  }
}

// Two table paths in a temporary directory, with neither file written yet, so a test decides which
// tables exist. The directory is declared first because members are initialised in that order and
// the paths are built from it.
struct Tables {
  kavo_test::TempDir dir;
  ZoneTables paths{dir / "zone1970.tab", dir / "zone.tab"};
};

TEST(MapZones, UseOnlyTheFirstTableThatReads) {
  const Names accepted{"Europe/Amsterdam", "Asia/Tokyo", "Europe/Berlin"};
  {
    Tables tables;
    kavo_test::write_file(tables.paths.fallback, "JP\t+353916+1394441\tAsia/Tokyo\n");
    // The primary table does not exist, so the fallback is read.
    EXPECT_EQ(names_of(load_map_zones(accepted, tables.paths)), Names{"Asia/Tokyo"});
  }
  {
    Tables tables;
    kavo_test::write_file(tables.paths.primary, "NL\t+5222+00454\tEurope/Amsterdam\n");
    kavo_test::write_file(tables.paths.fallback,
                          "JP\t+353916+1394441\tAsia/Tokyo\nNL\t+5222+00454\tEurope/Amsterdam\n");
    // Tokyo is accepted and stands in the fallback, but the tables are not merged: once the
    // primary reads, the fallback is left alone.
    EXPECT_EQ(names_of(load_map_zones(accepted, tables.paths)), Names{"Europe/Amsterdam"});
  }
  {
    // A table that is not UTF-8 does not read; one with no zones still does.
    Tables tables;
    // The bytes ff and fe cannot occur in UTF-8. Even inside a comment they rule out the whole
    // table, so its good Amsterdam line is not used either.
    kavo_test::write_file(tables.paths.primary, "# \xff\xfe\nNL\t+5222+00454\tEurope/Amsterdam\n");
    kavo_test::write_file(tables.paths.fallback, "# nothing here\n");
    EXPECT_EQ(names_of(load_map_zones(accepted, tables.paths)), Names{});
    kavo_test::write_file(tables.paths.fallback, "JP\t+353916+1394441\tAsia/Tokyo\n");
    EXPECT_EQ(names_of(load_map_zones(accepted, tables.paths)), Names{"Asia/Tokyo"});
  }
  {
    // With neither table present the result is an empty list and not an error.
    Tables tables;
    EXPECT_EQ(names_of(load_map_zones(accepted, tables.paths)), Names{});
  }
}

TEST(MapZones, SkipCommentsAndBlanksButNotAnIndentedHash) {
  Tables tables;
  // Covers Windows line ends, a line of blanks, an empty line and a last line without a line end.
  // The space before the second hash makes " #JP" an ordinary first field, so Tokyo counts. Berlin
  // comes first since it lies further west.
  kavo_test::write_file(tables.paths.primary,
                        "#NL\t+5222+00454\tEurope/Amsterdam\r\n"
                        "   \r\n"
                        "\n"
                        " #JP\t+353916+1394441\tAsia/Tokyo\r\n"
                        "DE\t+5230+01322\tEurope/Berlin");
  EXPECT_EQ(names_of(load_map_zones({"Europe/Amsterdam", "Asia/Tokyo", "Europe/Berlin"}, tables.paths)),
            (Names{"Europe/Berlin", "Asia/Tokyo"}));
}

TEST(MapZones, RunWestToEastNorthFirstThenByIdentifier) {
  Tables tables;
  // West lies at 10 degrees west and leads. The other four share 10 degrees east, where latitude
  // 20 goes before latitude 10, and the three at latitude 20 follow their identifiers: Alpha,
  // Bravo, North. The file lists them in another order, so the result must come from sorting.
  kavo_test::write_file(tables.paths.primary,
                        "AA\t+1000+01000\tZone/South\n"
                        "AA\t+2000+01000\tZone/North\n"
                        "AA\t+2000+01000\tZone/Bravo\n"
                        "AA\t+2000+01000\tZone/Alpha\n"
                        "AA\t+0000-01000\tZone/West\n");
  EXPECT_EQ(
      names_of(load_map_zones({"Zone/South", "Zone/North", "Zone/Bravo", "Zone/Alpha", "Zone/West"}, tables.paths)),
      (Names{"Zone/West", "Zone/Alpha", "Zone/Bravo", "Zone/North", "Zone/South"}));
}

// Takes the identifiers out of the real table with simple string cuts, apart from the code under
// test, and then expects a place for each of them.
TEST(MapZones, PlaceEveryZoneOfTheInstalledTable) {
  const auto installed = ZoneTables::installed();
  std::ifstream in(installed.primary);
  ASSERT_TRUE(in) << "tzdata is not installed";
  Names listed;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with('#') && !line.empty()) {
      // The identifier stands between the second and third tab. Where a line has no comment there
      // is no third tab, and the identifier runs to the end of the line.
      const auto first = line.find('\t');
      const auto second = line.find('\t', first + 1);
      const auto third = line.find('\t', second + 1);
      listed.push_back(line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1));
    }
  }
  const auto zones = load_map_zones(listed);
  // Equal sizes mean that no line was refused for its coordinates, its form or a repeated
  // identifier.
  EXPECT_EQ(zones.size(), listed.size());
  ASSERT_FALSE(zones.empty());
  // The list runs from west to east, so the front is the zone with the smallest longitude.
  EXPECT_EQ(zones.front().name, "America/Adak");
}

} // namespace
} // namespace settings::panes
