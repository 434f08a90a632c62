/*
 * Checks the small functions behind the list panes: collecting member names into a set, matching
 * an account row by id, composing a color profile's option text and labelling how long an app
 * stays muted. The tests call them directly with values built in memory, without a window or
 * files. Where a test runs through a table, each row's name or id is added to the failure message.
 */
#include "pane_lists/list_steps.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace settings {
namespace {

// Splits a member list of "/etc/group" at its commas, as the Users pane does.
void insert_members(std::set<std::string>& names, std::string_view members) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = members.find(',', start);
    // For the last piece comma is npos, so the count is huge and substr cuts it at the end of the
    // text. After a trailing comma start equals the size, which substr accepts and answers with an
    // empty piece.
    insert_member_name(names, members.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return;
    }
    start = comma + 1;
  }
}

TEST(InsertMemberName, StoresTrimmedNamesOnceAndSkipsBlankEntries) {
  std::set<std::string> administrators;
  // The pieces are " alice ", "", "bob", carol between a no-break and an ideographic space, and a
  // blank with a tab. Trimming therefore has to know Unicode spaces, not just ASCII ones.
  insert_members(administrators, " alice ,,bob,\u00a0carol\u3000, \t");
  insert_members(administrators, "alice,dave");
  EXPECT_EQ(administrators, (std::set<std::string>{"alice", "bob", "carol", "dave"}));
}

TEST(AccountRowIdMatches, ComparesBytesExactly) {
  const AccountRow row{"mail-7f3a", "Work mail", "me@example.org · imap.example.org:993", true, false, 2, "Work mail"};
  struct Case {
    std::string id;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"mail-7f3a", true}, {"MAIL-7F3A", false}, {"mail-7f3a ", false}, {"mail-7f", false}, {"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(account_row_id_matches(row, c.id), c.matches) << '"' << c.id << '"';
  }
}

TEST(ColorProfileOptionText, JoinsTheDisplayTextAndTheProfileWithAMiddleDot) {
  const std::map<std::string, std::string> profiles = {{"srgb.icc", "sRGB"}, {"p3.icc", "Display P3"}};
  EXPECT_EQ(color_profile_option_text(profiles, "srgb.icc"), "sRGB · srgb.icc");
  EXPECT_EQ(color_profile_option_text(profiles, "p3.icc"), "Display P3 \u00b7 p3.icc");
  EXPECT_EQ(color_profile_option_text(profiles, "adobe.icc"), std::nullopt);
  EXPECT_EQ(color_profile_option_text(profiles, "SRGB.ICC"), std::nullopt);
}

TEST(AppMuteLabelEntry, LabelsTheTimeLeftAtTheOfferedBoundaries) {
  constexpr std::int64_t now = 1'700'000'000;
  const auto rule_until = [](std::optional<std::int64_t> muted_until) {
    AppNotificationRule rule;
    rule.muted_until = muted_until;
    return rule;
  };
  struct Case {
    std::string name;
    std::optional<AppNotificationRule> rule;
    std::string label;
  };
  // The label is the shortest offered span that covers the time left: 3600 seconds still fit 1
  // hour, 3601 need 8 hours. Beyond 24 hours the label stays at 24.
  const std::vector<Case> cases = {
      {"no rule", std::nullopt, "Not muted"},
      {"a rule without a mute time", rule_until(std::nullopt), "Not muted"},
      {"muted until now", rule_until(now), "Not muted"},
      {"muted until a past time", rule_until(now - 5), "Not muted"},
      {"muted until the epoch", rule_until(0), "Not muted"},
      {"one second left", rule_until(now + 1), "For 1 hour"},
      {"3600 seconds left", rule_until(now + 3600), "For 1 hour"},
      {"3601 seconds left", rule_until(now + 3601), "For 8 hours"},
      {"28800 seconds left", rule_until(now + 28800), "For 8 hours"},
      {"28801 seconds left", rule_until(now + 28801), "For 24 hours"},
      {"a week left", rule_until(now + 7 * 86400), "For 24 hours"},
      {"the largest time", rule_until(std::numeric_limits<std::int64_t>::max()), "For 24 hours"},
      {"before the epoch", rule_until(-5), "Not muted"},
  };
  for (const auto& c : cases) {
    // The other app has 60 seconds left, so reading the wrong rule would give "For 1 hour" in the
    // unmuted cases.
    std::map<std::string, AppNotificationRule> per_app = {{"org.other.app", rule_until(now + 60)}};
    if (c.rule) {
      per_app.emplace("org.kavo.mail", *c.rule);
    }
    // The old label must be overwritten; a plain emplace would keep "stale".
    std::map<std::string, std::string> labels = {{"org.kavo.mail", "stale"}};
    app_mute_label_entry(per_app, now, {"org.kavo.mail", "Mail"}, labels);
    EXPECT_EQ(labels, (std::map<std::string, std::string>{{"org.kavo.mail", c.label}})) << c.name;
  }
}

} // namespace
} // namespace settings
