#include <os_actions/tz_rule.hpp>

#include <algorithm>
#include <array>
#include <cstddef>

namespace os_actions::tz_rule {
namespace {

using std::chrono::seconds;

// Offsets stay within a day; the time of a change may reach a week either
// way, so that "the day after the last Saturday" can be written as "/24".
constexpr int max_offset_hours = 24;
constexpr int max_change_hours = 167;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_alpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

class RuleText {
public:
  explicit RuleText(std::string_view text) : text(text) {}

  bool done() const { return at == text.size(); }
  bool next_is(char c) const { return !done() && text[at] == c; }
  bool take(char c) {
    if (!next_is(c)) {
      return false;
    }
    ++at;
    return true;
  }

  std::optional<int> number(std::size_t max_digits, int low, int high) {
    std::size_t begin = at;
    int value = 0;
    while (!done() && at - begin < max_digits && is_digit(text[at])) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at == begin || value < low || value > high) {
      return std::nullopt;
    }
    return value;
  }

  // "CET", or "<+0545>" for a name with digits or signs.
  bool name() {
    std::size_t length = 0;
    if (take('<')) {
      while (!done() && (is_alpha(text[at]) || is_digit(text[at]) || text[at] == '+' || text[at] == '-')) {
        ++at;
        ++length;
      }
      return take('>') && length >= 3;
    }
    while (!done() && is_alpha(text[at])) {
      ++at;
      ++length;
    }
    return length >= 3;
  }

  // [+-]hh[:mm[:ss]], as written (west of UTC is positive for an offset).
  std::optional<seconds> clock(int max_hours) {
    int sign = take('-') ? -1 : 1;
    if (sign > 0) {
      take('+');
    }
    auto hours = number(3, 0, max_hours);
    if (!hours) {
      return std::nullopt;
    }
    int minutes = 0;
    int secs = 0;
    if (take(':')) {
      auto m = number(2, 0, 59);
      if (!m) {
        return std::nullopt;
      }
      minutes = *m;
      if (take(':')) {
        auto s = number(2, 0, 59);
        if (!s) {
          return std::nullopt;
        }
        secs = *s;
      }
    }
    return seconds(sign * (*hours * 3600 + minutes * 60 + secs));
  }

  std::optional<RuleDate> date() {
    RuleDate date;
    if (take('J')) {
      auto day = number(3, 1, 365);
      if (!day) {
        return std::nullopt;
      }
      date.day = JulianDay{*day};
    } else if (take('M')) {
      auto month = number(2, 1, 12);
      auto week = take('.') ? number(1, 1, 5) : std::nullopt;
      auto weekday = take('.') ? number(1, 0, 6) : std::nullopt;
      if (!month || !week || !weekday) {
        return std::nullopt;
      }
      date.day =
          MonthWeekDay{static_cast<unsigned>(*month), static_cast<unsigned>(*week), static_cast<unsigned>(*weekday)};
    } else {
      auto day = number(3, 0, 365);
      if (!day) {
        return std::nullopt;
      }
      date.day = ZeroBasedDay{*day};
    }
    if (take('/')) {
      auto time = clock(max_change_hours);
      if (!time) {
        return std::nullopt;
      }
      date.time = *time;
    }
    return date;
  }

private:
  std::string_view text;
  std::size_t at = 0;
};

std::optional<TzRule> rule_of(std::string_view text) {
  RuleText rule(text);
  if (!rule.name()) {
    return std::nullopt;
  }
  auto standard = rule.clock(max_offset_hours);
  if (!standard) {
    return std::nullopt;
  }
  TzRule parsed{-*standard, std::nullopt};
  if (rule.done()) {
    return parsed;
  }
  if (!rule.name()) {
    return std::nullopt;
  }
  DaylightRule daylight{parsed.standard_offset + std::chrono::hours(1), {}, {}};
  if (!rule.next_is(',')) {
    auto offset = rule.clock(max_offset_hours);
    if (!offset) {
      return std::nullopt;
    }
    daylight.offset = -*offset;
  }
  // Without the dates of the changes the string does not say when daylight
  // time applies; guessing a country's rules would be wrong elsewhere.
  auto start = rule.take(',') ? rule.date() : std::nullopt;
  auto end = rule.take(',') ? rule.date() : std::nullopt;
  if (!start || !end || !rule.done()) {
    return std::nullopt;
  }
  daylight.start = *start;
  daylight.end = *end;
  parsed.daylight = daylight;
  return parsed;
}

std::chrono::local_days day_in(std::chrono::year year, const JulianDay& day) {
  bool after_leap_day = year.is_leap() && day.day >= 60;
  return std::chrono::local_days(year / std::chrono::January / 1) + std::chrono::days(day.day - 1 + after_leap_day);
}

std::chrono::local_days day_in(std::chrono::year year, const ZeroBasedDay& day) {
  return std::chrono::local_days(year / std::chrono::January / 1) + std::chrono::days(day.day);
}

std::chrono::local_days day_in(std::chrono::year year, const MonthWeekDay& day) {
  std::chrono::month month(day.month);
  std::chrono::weekday weekday(day.weekday);
  if (day.week == 5) {
    return std::chrono::local_days(year / month / weekday[std::chrono::last]);
  }
  return std::chrono::local_days(year / month / weekday[day.week]);
}

struct Change {
  std::chrono::sys_seconds at;
  bool daylight = false;
};

// The instant of a change written in the local time in effect before it.
std::chrono::sys_seconds change_at(std::chrono::year year, const RuleDate& date, seconds offset_before) {
  auto day = std::visit([&](const auto& d) { return day_in(year, d); }, date.day);
  auto local = std::chrono::local_seconds(day) + date.time;
  return std::chrono::sys_seconds(local.time_since_epoch() - offset_before);
}

} // namespace

std::expected<TzRule, std::string> parse_tz_rule(std::string_view text) {
  auto rule = rule_of(text);
  if (!rule) {
    return std::unexpected("\"" + std::string(text) + "\" is not a time zone rule");
  }
  return *rule;
}

seconds offset_at(const TzRule& rule, std::chrono::sys_seconds when) {
  if (!rule.daylight) {
    return rule.standard_offset;
  }
  const DaylightRule& daylight = *rule.daylight;
  // The changes of the year around `when` and of the years on either side:
  // a change late in the day ("/26") or a southern summer crosses the turn
  // of the year.
  auto year = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(when + rule.standard_offset)).year();
  std::array<Change, 6> changes;
  for (int i = 0; i < 3; ++i) {
    auto each = year + std::chrono::years(i - 1);
    changes[2 * i] = {change_at(each, daylight.start, rule.standard_offset), true};
    changes[2 * i + 1] = {change_at(each, daylight.end, daylight.offset), false};
  }
  // Where a year ends daylight time at the instant the next starts it, it
  // stays on.
  std::ranges::sort(
      changes, [](const Change& a, const Change& b) { return a.at != b.at ? a.at < b.at : a.daylight < b.daylight; });
  bool on = !changes.front().daylight;
  for (const auto& change : changes) {
    if (change.at <= when) {
      on = change.daylight;
    }
  }
  return on ? daylight.offset : rule.standard_offset;
}

} // namespace os_actions::tz_rule
