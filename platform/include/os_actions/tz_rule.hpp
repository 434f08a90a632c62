#pragma once
// The rule a compiled zone file keeps in its footer for the instants after
// its last transition: a POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3"
// (with the "<+14>" names and the hours past 24 of RFC 8536). Offsets here
// are east of UTC, the opposite sign of the string's.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace os_actions::tz_rule {

// "Jn": the n-th day of the year (1..365), 29 February never counted.
struct JulianDay {
  int day = 1;
};

// "n": the day of the year counted from 0 (0..365), 29 February counted.
struct ZeroBasedDay {
  int day = 0;
};

// "Mm.w.d": weekday d (0 is Sunday) of week w (1..5, 5 the last) of month m.
struct MonthWeekDay {
  unsigned month = 1;
  unsigned week = 1;
  unsigned weekday = 0;
};

struct RuleDate {
  std::variant<JulianDay, ZeroBasedDay, MonthWeekDay> day;
  // Local time of day of the change, in the time in effect before it.
  std::chrono::seconds time = std::chrono::hours(2);
};

struct DaylightRule {
  std::chrono::seconds offset{};
  RuleDate start;
  RuleDate end;
};

struct TzRule {
  std::chrono::seconds standard_offset{};
  std::optional<DaylightRule> daylight;
};

// The error says what in the text is not a rule.
std::expected<TzRule, std::string> parse_tz_rule(std::string_view text);

std::chrono::seconds offset_at(const TzRule& rule, std::chrono::sys_seconds when);

} // namespace os_actions::tz_rule
