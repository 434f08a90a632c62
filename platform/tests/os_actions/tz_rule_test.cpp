/*
 * Tests the reading of POSIX time zone rules in two steps: parse_tz_rule turns the text into a
 * rule or an error, and offset_at gives the offset of that rule at an instant. The accepted cases
 * sit mostly on either side of a change, the refused ones break a single part of the syntax.
 */
#include <os_actions/tz_rule.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using os_actions::tz_rule::offset_at;
using os_actions::tz_rule::parse_tz_rule;

std::chrono::sys_seconds at(std::int64_t seconds) {
  return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

TEST(TzRule, GivesTheOffsetInEffectAtAnInstant) {
  struct Case {
    std::string name;
    std::string rule;
    // Seconds since the epoch in UTC: 1893456000 is 1 January 2030 and 1909094400 is 1 July 2030,
    // both at midnight.
    std::int64_t instant;
    // Seconds east of UTC, so the sign is the reverse of the rule's: "JST-9" gives +32400.
    std::int64_t offset;
  };
  // A change is given in the local time in effect before it. M3.5.0 is the last Sunday of March at
  // the default 02:00, so under CET it falls at 01:00 UTC, 1901149200. On 29 February 2028, J60
  // still means 1 March, while the zero-based 59 is that very day. "0/0,J365/25" ends daylight
  // time at 25:00 on 31 December, which is 00:00 standard time, just where the next year's begins,
  // so no gap opens.
  const std::vector<Case> cases = {
      {"a fixed offset", "JST-9", 1909094400, 9 * 3600},
      {"a fixed offset of +14", "<+14>-14", 1909094400, 14 * 3600},
      {"a fixed offset west with minutes", "<-0930>9:30", 1909094400, -(9 * 3600 + 1800)},
      {"UTC", "UTC0", 1909094400, 0},
      {"the last second of winter time", "CET-1CEST,M3.5.0,M10.5.0/3", 1901149199, 3600},
      {"the first second of summer time", "CET-1CEST,M3.5.0,M10.5.0/3", 1901149200, 7200},
      {"the last second of summer time", "CET-1CEST,M3.5.0,M10.5.0/3", 1919293199, 7200},
      {"the first second of winter time again", "CET-1CEST,M3.5.0,M10.5.0/3", 1919293200, 3600},
      {"a southern summer across the new year", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1893456000, 11 * 3600},
      {"a southern winter", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1909094400, 10 * 3600},
      {"summer at +13:45", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", 1893456000, 13 * 3600 + 2700},
      {"winter at +12:45", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", 1909094400, 12 * 3600 + 2700},
      {"daylight time below standard time in winter", "IST-1GMT0,M10.5.0,M3.5.0/1", 1893456000, 0},
      {"standard time in summer", "IST-1GMT0,M10.5.0,M3.5.0/1", 1909094400, 3600},
      {"a change at a negative hour, before", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 1901149199, -7200},
      {"a change at a negative hour, after", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 1901149200, -3600},
      {"a change past 24 hours, before", "EET-2EEST,M3.4.4/50,M10.4.4/50", 1901059199, 7200},
      {"a change past 24 hours, after", "EET-2EEST,M3.4.4/50,M10.4.4/50", 1901059200, 10800},
      {"a daylight offset of its own", "<+00>0<+02>-2,M3.5.0/1,M10.5.0/3", 1909094400, 7200},
      {"Jn never counts 29 February", "EST5EDT,J60,J300", 1835438400, -5 * 3600},
      {"n counts 29 February", "EST5EDT,59,300", 1835438400, -4 * 3600},
      {"n in a common year", "EST5EDT,59,300", 1803902400, -4 * 3600},
      {"daylight time all year, in winter", "EST5EDT,0/0,J365/25", 1893412800, -4 * 3600},
      {"daylight time all year, at the turn of the year", "EST5EDT,0/0,J365/25", 1893474000, -4 * 3600},
      {"daylight time all year, in summer", "EST5EDT,0/0,J365/25", 1909094400, -4 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.rule);
    auto rule = parse_tz_rule(c.rule);
    // Stops here on a refusal, because the next line dereferences the rule.
    ASSERT_TRUE(rule.has_value()) << rule.error();
    EXPECT_EQ(offset_at(*rule, at(c.instant)).count(), c.offset);
  }
}

TEST(TzRule, RefusesWhatIsNotARule) {
  // Names need three characters, and a daylight name needs both dates. Numbers fail just past
  // their range: week 6, weekday 7, J0, day 366, hour 168. Leftover text after a complete rule is
  // refused too.
  const std::vector<std::string> texts = {
      "",
      "CET",
      "CE-1",
      "<+1>-1",
      "<+01-1",
      "CET-25",
      "CET-1:60",
      "CET-1CEST",
      "CET-1CEST,M3.5.0",
      "CET-1CEST,M13.5.0,M10.5.0",
      "CET-1CEST,M3.6.0,M10.5.0",
      "CET-1CEST,M3.5.7,M10.5.0",
      "CET-1CEST,M3.5,M10.5.0",
      "CET-1CEST,J0,J365",
      "CET-1CEST,0,366",
      "CET-1CEST,M3.5.0,M10.5.0/168",
      "CET-1CEST,M3.5.0,M10.5.0x",
      "CET-1 ",
  };
  for (const auto& text : texts) {
    auto rule = parse_tz_rule(text);
    ASSERT_FALSE(rule.has_value()) << text;
    EXPECT_EQ(rule.error(), "\"" + text + "\" is not a time zone rule");
  }
}

} // namespace
