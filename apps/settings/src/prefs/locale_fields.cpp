/*
 * Turns the region format fields into text and back. Each enumeration has a constant table of
 * labels and samples whose row number is the enumerator's number. visit_field picks the record
 * member for a field at run time, and the member's type then selects the table at compile time, so
 * reading, listing and setting share one switch.
 */
#include "prefs/locale_fields.hpp"

#include <algorithm>
#include <cctype>

namespace settings {
namespace {

struct ValueText {
  std::string_view label;
  std::string_view sample;
};

// One entry per value of the enumeration, in declaration order.
template <class E> struct ValueTexts;

template <> struct ValueTexts<Currency> {
  // Samples repeat ("$" for USD, CAD and AUD, "¥" for JPY and CNY), so only the label can identify
  // a currency.
  static constexpr std::array<ValueText, 9> texts{{
      {"USD", "$"},
      {"EUR", "€"},
      {"GBP", "£"},
      {"JPY", "¥"},
      {"CHF", "CHF"},
      {"CAD", "$"},
      {"AUD", "$"},
      {"CNY", "¥"},
      {"INR", "₹"},
  }};
};
template <> struct ValueTexts<DateFormat> {
  static constexpr std::array<ValueText, 4> texts{{
      {"ISO (2023-03-15)", "2023-03-15"},
      {"US (03/15/2023)", "03/15/2023"},
      {"European (15/03/2023)", "15/03/2023"},
      {"Long (15 Mar 2023)", "15 Mar 2023"},
  }};
};
template <> struct ValueTexts<HourCycle> {
  static constexpr std::array<ValueText, 2> texts{{
      {"24-hour (14:05)", "14:05"},
      {"12-hour (2:05 PM)", "2:05 PM"},
  }};
};
template <> struct ValueTexts<Measurement> {
  static constexpr std::array<ValueText, 2> texts{{
      {"Metric (°C, km, kg)", "21 °C"},
      {"Imperial (°F, mi, lb)", "70 °F"},
  }};
};
template <> struct ValueTexts<NumberStyle> {
  static constexpr std::array<ValueText, 2> texts{{
      {"1,234,567.89", "1,234,567.89"},
      {"1.234.567,89", "1.234.567,89"},
  }};
};
template <> struct ValueTexts<FirstDayOfWeek> {
  static constexpr std::array<ValueText, 3> texts{{
      {"Monday", "Monday"},
      {"Sunday", "Sunday"},
      {"Saturday", "Saturday"},
  }};
};

// The index is not checked, so the value must be a declared enumerator. Currency::JPY is 3 and
// reads the fourth row; a row out of order would mislabel values without a compile error.
template <class E> const ValueText& value_text(E value) {
  return ValueTexts<E>::texts[static_cast<std::size_t>(value)];
}

// Calls `visit` with a reference to the field's member.
template <class L, class Visit> decltype(auto) visit_field(L& locale, LocaleField field, Visit&& visit) {
  // The visitor must return the same type for each member, since one return type is deduced from
  // all the returns. The last field leaves the switch so that the function ends in a return on
  // every path.
  switch (field) {
  case LocaleField::currency:
    return visit(locale.currency);
  case LocaleField::date_format:
    return visit(locale.date_format);
  case LocaleField::time_format:
    return visit(locale.time_format);
  case LocaleField::measurement:
    return visit(locale.measurement);
  case LocaleField::number_style:
    return visit(locale.number_style);
  case LocaleField::first_day_of_week:
    break;
  }
  return visit(locale.first_day_of_week);
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which
  // the bytes of non-ASCII text can be where char is signed.
  std::transform(
      upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

template <class E> std::optional<E> value_of_label(std::string_view text) {
  const auto& texts = ValueTexts<E>::texts;
  auto found = std::find_if(texts.begin(), texts.end(), [text](const ValueText& entry) { return entry.label == text; });
  if (found == texts.end()) {
    return std::nullopt;
  }
  // The row's position is the value: "GBP" is found at 2, which is Currency::GBP.
  return static_cast<E>(found - texts.begin());
}

} // namespace

std::string_view locale_setting_key(LocaleField field) {
  switch (field) {
  case LocaleField::currency:
    return "region.currency";
  case LocaleField::date_format:
    return "region.date_format";
  case LocaleField::time_format:
    return "region.time_format";
  case LocaleField::measurement:
    return "region.measurement";
  case LocaleField::number_style:
    return "region.number_style";
  case LocaleField::first_day_of_week:
    break;
  }
  return "region.first_day";
}

std::vector<std::string_view> locale_option_labels(LocaleField field) {
  // Only the type of the visited member is used here; its value plays no part.
  const Locale defaults;
  return visit_field(defaults, field, []<class E>(const E&) {
    std::vector<std::string_view> labels;
    for (const auto& entry : ValueTexts<E>::texts) {
      // The views point at string literals in the tables, so they stay valid after the call.
      labels.push_back(entry.label);
    }
    return labels;
  });
}

std::string_view locale_label(const Locale& locale, LocaleField field) {
  return visit_field(locale, field, [](auto value) { return value_text(value).label; });
}

bool adopt_locale_label(Locale& locale, LocaleField field, std::string_view text) {
  // Other fields keep their case because their labels are mixed: "MONDAY" would match no row.
  const std::string named = field == LocaleField::currency ? ascii_upper(text) : std::string(text);
  return visit_field(locale, field, [&named]<class E>(E& member) {
    auto value = value_of_label<E>(named);
    // False covers both an unknown text and a value already set, so callers cannot tell the two
    // apart from the result.
    if (!value || *value == member) {
      return false;
    }
    member = *value;
    return true;
  });
}

std::string_view locale_sample(const Locale& locale, LocaleField field) {
  return visit_field(locale, field, [](auto value) { return value_text(value).sample; });
}

std::string preview_amount(const Locale& locale) {
  std::string amount(locale_sample(locale, LocaleField::currency));
  amount += locale_sample(locale, LocaleField::number_style);
  return amount;
}

} // namespace settings
