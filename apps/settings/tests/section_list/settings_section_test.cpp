/*
 * Checks the fixed table of settings sections: their grouping in the sidebar, ids, values, icons,
 * descriptions and keywords. Most checks walk SIDEBAR_ORDER, so a section left out of that array
 * shows up as a wrong row or a wrong count. The lookup by id is tested with chosen spellings and
 * then as the inverse of id() over the whole sidebar.
 */
#include "section_list/settings_section.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace settings {
namespace {

TEST(SettingsSection, SidebarReadsByGroupAsTheWindowShowsIt) {
  struct GroupRows {
    std::string title;
    std::vector<std::string> section_titles;
  };
  const std::vector<GroupRows> expected = {
      {"Connectivity", {"Network", "Bluetooth"}},
      {"Devices", {"Devices & Sync", "Sound", "Displays", "Mouse & Keyboard", "Keyboard Shortcuts", "Printers"}},
      {"System",
       {"Appearance",
        "Accessibility",
        "Notifications",
        "Apps & Files",
        "Storage",
        "Power",
        "Time & Date",
        "Users",
        "Region & Formats"}},
      {"Accounts & Permissions", {"External Accounts", "Agent Models", "Device Privacy & Security"}},
      {"Maintenance", {"Updates", "About"}},
  };

  std::vector<GroupRows> actual;
  for (SettingsSection section : SIDEBAR_ORDER) {
    const std::string title(group_title(section.group()));
    // A new row starts when the group title differs from the previous section's. A group whose
    // sections were not adjacent in SIDEBAR_ORDER would therefore appear twice and change the
    // number of rows.
    if (actual.empty() || actual.back().title != title) {
      actual.push_back({title, {}});
    }
    actual.back().section_titles.emplace_back(section.title());
  }

  // The loop below indexes both vectors with one counter, so unequal sizes have to end the test
  // here.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].title, expected[i].title);
    EXPECT_EQ(actual[i].section_titles, expected[i].section_titles) << expected[i].title;
  }
}

TEST(SettingsSection, EverySectionHasItsOwnIdAndLowerCaseKeywords) {
  std::set<std::string_view> ids;
  std::set<std::uint8_t> values;
  for (SettingsSection section : SIDEBAR_ORDER) {
    ids.insert(section.id());
    values.insert(section.value());
    EXPECT_FALSE(section.description().empty()) << section.id();
    EXPECT_FALSE(section.keywords().empty()) << section.id();
    for (std::string_view keyword : section.keywords()) {
      EXPECT_EQ(keyword.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos) << keyword;
    }
  }
  // Sets drop duplicates, so a repeated id or value makes its set smaller than the section count.
  EXPECT_EQ(ids.size(), SettingsSection::count);
  EXPECT_EQ(values.size(), SettingsSection::count);
  // The set is ordered, so its last element is the largest value. The expected sidebar has 2 + 6 +
  // 9 + 3 + 2 = 22 sections, and 22 distinct unsigned values with a maximum of 21 can only be 0 to
  // 21 without a gap.
  EXPECT_EQ(*values.rbegin(), 21);
}

TEST(SettingsSection, SharedIconsAndTheHyphenatedId) {
  EXPECT_EQ(SettingsSection(SettingsSection::devices_sync).icon(), 71);
  EXPECT_EQ(SettingsSection(SettingsSection::external_accounts).icon(), 71);
  EXPECT_EQ(SettingsSection(SettingsSection::appearance).icon(), 66);
  EXPECT_EQ(SettingsSection(SettingsSection::agent_models).icon(), 66);
  EXPECT_EQ(SettingsSection(SettingsSection::default_apps).id(), "default-apps");
  EXPECT_EQ(SettingsSection(SettingsSection::permissions).description(),
            "This device's privacy and security; workspace access is managed per workspace");
}

TEST(SettingsSection, LooksUpIdsExactly) {
  struct Case {
    std::string id;
    std::optional<SettingsSection::Value> section;
  };
  const std::vector<Case> cases = {
      {"network", SettingsSection::network},
      {"default-apps", SettingsSection::default_apps},
      {"about", SettingsSection::about},
      {"Network", std::nullopt},
      {"default_apps", std::nullopt},
      {" network", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = SettingsSection::from_id(c.id);
    // Presence is compared first and ends the test on a mismatch, because the comparison below
    // reads both optionals.
    ASSERT_EQ(found.has_value(), c.section.has_value()) << '"' << c.id << '"';
    if (found) {
      EXPECT_EQ(found->value(), *c.section) << c.id;
    }
  }
  for (SettingsSection section : SIDEBAR_ORDER) {
    EXPECT_EQ(SettingsSection::from_id(section.id())->value(), section.value()) << section.id();
  }
}

} // namespace
} // namespace settings
