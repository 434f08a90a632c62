/*
 * Checks the orders in which the settings panes list their entries. Each test sorts a deliberately
 * shuffled list with one comparison and reduces the result to the strings that identify its
 * entries, or compares whole entries. The rules differ on purpose from list to list: keyboard
 * layouts ignore letter case, while names of workspaces and applications compare by their bytes.
 * Inputs are chosen so that leaving out one sorting step would change the result.
 */
#include "pane_lists/list_orders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace settings {
namespace {

using desktop_policy::defaults::AppCandidate;

template <class T, class Order> std::vector<T> sorted(std::vector<T> list, Order order) {
  // A stable sort keeps equal elements in their input order, so an expected list can show that the
  // comparison treats two entries as a tie.
  std::stable_sort(list.begin(), list.end(), order);
  return list;
}

template <class T, class Key> std::vector<std::string> keys(const std::vector<T>& list, Key key) {
  std::vector<std::string> result;
  for (const auto& element : list) {
    result.emplace_back(key(element));
  }
  return result;
}

std::vector<std::string> layout_codes(const std::vector<KeyboardLayoutPair>& layouts) {
  return keys(layouts, [](const KeyboardLayoutPair& pair) { return pair.first; });
}

TEST(KeyboardLayoutOrder, SortsLabelsLowerCasedAndKeepsTiesInPlace) {
  struct Case {
    std::string name;
    std::vector<KeyboardLayoutPair> layouts;
    std::vector<std::string> codes;
  };
  // Lower-casing has to cover more than ASCII. "Č" becomes "č", whose UTF-8 bytes lie above those
  // of "z", so Čeština follows Zulu. "ΟΔΟΣ" has to become "οδος" with the final form of sigma;
  // mapping letter by letter would give "οδοσ", which sorts after "οδος" and would put el2 first.
  // The reversed pairs show that ties follow the input and not the layout code.
  const std::vector<Case> cases = {
      {"capitalised labels", {{"se", "Swedish"}, {"de", "German"}, {"fr", "French"}}, {"fr", "de", "se"}},
      {"some labels in lower case", {{"se", "swedish"}, {"de", "German"}, {"fr", "french"}}, {"fr", "de", "se"}},
      {"a label starting with Č after every ascii label",
       {{"cz", "Čeština"}, {"zu", "Zulu"}, {"cs", "Czech"}, {"ab", "abkhaz"}},
       {"ab", "cs", "zu", "cz"}},
      {"labels differing only in case keep their order",
       {{"us", "English (US)"}, {"us2", "english (us)"}},
       {"us", "us2"}},
      {"the same labels the other way round", {{"us2", "english (us)"}, {"us", "English (US)"}}, {"us2", "us"}},
      {"a final capital sigma ties with a final small sigma", {{"el", "ΟΔΟΣ"}, {"el2", "οδος"}}, {"el", "el2"}},
      {"the layout code takes no part", {{"b", "Same"}, {"a", "Same"}}, {"b", "a"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout_codes(sorted(c.layouts, keyboard_layout_order)), c.codes) << c.name;
  }
}

TEST(WorkspaceEntryOrder, ComparesNamesAsTextThenIds) {
  const std::vector<WorkspaceEntry> entries = {
      {"Workspace 9", 9}, {"Home", 7}, {"Workspace 10", 10}, {"Home", 3}, {"home", 1}};
  // Digits compare as characters, so "Workspace 10" precedes "Workspace 9" because '1' is less
  // than '9'. Capitals come before small letters, which leaves "home" last although its id is the
  // lowest.
  const std::vector<WorkspaceEntry> expected = {
      {"Home", 3}, {"Home", 7}, {"Workspace 10", 10}, {"Workspace 9", 9}, {"home", 1}};
  EXPECT_EQ(sorted(entries, workspace_entry_order), expected);
}

TEST(PrivacyGrantRowOrder, SortsByCategoryLabelThenDescription) {
  const std::vector<GrantRow> rows = {
      {"example.org", "Network", "Always", GrantCategory::network},
      {"Capture video", "Camera", "Once", GrantCategory::camera},
      {"Capture audio", "Microphone", "Temporary", GrantCategory::microphone},
      {"Any host", "Network", "Until log out", GrantCategory::network},
  };
  // Sorting by description alone would put "Any host" first; the label keeps it behind Camera and
  // Microphone, and it only decides between the two Network rows.
  EXPECT_EQ(keys(sorted(rows, privacy_grant_row_order), [](const GrantRow& row) { return row.description; }),
            (std::vector<std::string>{"Capture video", "Capture audio", "Any host", "example.org"}));
}

TEST(NotificationAppOrder, SortsByDisplayNameBytesThenId) {
  const std::vector<NotificationAppEntry> apps = {
      {"org.kavo.files", "files"}, {"org.b.mail", "Mail"}, {"org.a.mail", "Mail"}, {"org.z.zed", "Zed"}};
  // 'Z' has a lower byte value than 'f', so "Zed" precedes "files"; the two "Mail" entries fall
  // back to their ids.
  EXPECT_EQ(keys(sorted(apps, notification_app_order), [](const NotificationAppEntry& app) { return app.first; }),
            (std::vector<std::string>{"org.a.mail", "org.b.mail", "org.z.zed", "org.kavo.files"}));
}

TEST(AppCandidateOrder, SortsRecordsAndPointersAlike) {
  const std::vector<AppCandidate> candidates = {
      {"org.kavo.files-lower", "files"},
      {"org.kavo.mailbox", "Mailbox"},
      {"org.b.mail", "Mail"},
      {"org.kavo.files", "Files"},
      {"org.a.mail", "Mail"},
  };
  const std::vector<std::string> expected = {
      "org.kavo.files", "org.a.mail", "org.b.mail", "org.kavo.mailbox", "org.kavo.files-lower"};

  // The same order object is handed over for records, pointers and reference wrappers, so it must
  // accept all three; a plain function taking two records would not compile for pointers.
  const auto by_record = sorted(candidates, app_candidate_order);
  EXPECT_EQ(keys(by_record, [](const AppCandidate& c) { return c.id; }), expected);

  // Only the pointers get rearranged. They refer to elements of candidates, which therefore has to
  // stay alive and unchanged until the last comparison.
  std::vector<const AppCandidate*> pointers;
  for (const auto& candidate : candidates) {
    pointers.push_back(&candidate);
  }
  EXPECT_EQ(keys(sorted(pointers, app_candidate_order), [](const AppCandidate* c) { return c->id; }), expected);

  std::vector<std::reference_wrapper<const AppCandidate>> references(candidates.begin(), candidates.end());
  EXPECT_EQ(keys(sorted(references, app_candidate_order), [](const AppCandidate& c) { return c.id; }), expected);
}

TEST(DisplayOutputOrder, PutsBuiltInOutputsFirstThenSortsByTitle) {
  const auto output = [](std::string connector, std::string name, bool built_in) {
    DisplayOutput display;
    display.connector = connector;
    // An output without a name goes by its connector, so the title used for sorting is not empty.
    display.display_name = output_display_name(name, connector);
    display.title = built_in ? "Built-in display" : display.display_name;
    display.built_in = built_in;
    return display;
  };
  // By title alone "Acer" would precede "Built-in display", so eDP-1 comes first only through its
  // built_in flag. The rest sort by title and not by connector: DP-2 is titled "Acer" and
  // therefore precedes DP-1.
  const std::vector<DisplayOutput> outputs = {
      output("HDMI-A-1", "", false),
      output("DP-2", "Acer", false),
      output("eDP-1", "Panel", true),
      output("DP-1", "", false),
  };
  EXPECT_EQ(keys(sorted(outputs, display_output_order), [](const DisplayOutput& d) { return d.connector; }),
            (std::vector<std::string>{"eDP-1", "DP-2", "DP-1", "HDMI-A-1"}));
  EXPECT_EQ(output_display_name("", "DP-1"), "DP-1");
  EXPECT_EQ(output_display_name("Acer", "DP-2"), "Acer");
}

TEST(MapZoneOrder, RunsWestToEastThenNorthFirstThenByName) {
  const auto zone = [](std::string name, std::int32_t latitude_e6, std::int32_t longitude_e6) {
    return ZoneLocation{name, "", "", latitude_e6, longitude_e6};
  };
  // Coordinates are whole millionths of a degree, so -125'000 is 0.125 degrees west and London
  // lands between Los Angeles and Paris. The four Meridian zones share one longitude and run from
  // the highest latitude down. The twins share both coordinates and are entered B before A, so
  // only the comparison of names can turn them round.
  const std::vector<ZoneLocation> zones = {
      zone("Europe/Paris", 48'866'667, 2'333'333),
      zone("Europe/London", 51'508'333, -125'000),
      zone("Meridian/South", 6'450'000, 3'400'000),
      zone("Meridian/Twin_B", 4'050'000, 3'400'000),
      zone("Meridian/North", 59'916'667, 3'400'000),
      zone("Meridian/Twin_A", 4'050'000, 3'400'000),
      zone("America/Los_Angeles", 34'052'222, -118'242'778),
  };
  EXPECT_EQ(keys(sorted(zones, map_zone_order), [](const ZoneLocation& z) { return z.name; }),
            (std::vector<std::string>{"America/Los_Angeles",
                                      "Europe/London",
                                      "Europe/Paris",
                                      "Meridian/North",
                                      "Meridian/South",
                                      "Meridian/Twin_A",
                                      "Meridian/Twin_B"}));
}

} // namespace
} // namespace settings
