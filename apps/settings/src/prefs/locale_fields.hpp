#pragma once
// The six fields of the region formats as people and agents see them: the
// settings key each is published under, the option label of every value
// (which is also the value's text in a state document and in set-setting
// actions; a currency's label is its code) and the sample the preview shows.

#include "prefs/preference_records.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class LocaleField { currency, date_format, time_format, measurement, number_style, first_day_of_week };

// In the order of the record's members.
inline constexpr std::array<LocaleField, 6> locale_fields = {LocaleField::currency,
                                                             LocaleField::date_format,
                                                             LocaleField::time_format,
                                                             LocaleField::measurement,
                                                             LocaleField::number_style,
                                                             LocaleField::first_day_of_week};

// "region.currency", "region.date_format", … "region.first_day".
std::string_view locale_setting_key(LocaleField field);

// The field's option labels in value order; the first is the default.
std::vector<std::string_view> locale_option_labels(LocaleField field);

// The label of the field's value in the record.
std::string_view locale_label(const Locale& locale, LocaleField field);

// The value a text names: a currency by its code after ASCII upper-casing
// ("eur" is EUR), every other field by exact equality with an option label.
// Sets it in the record and answers whether the record changed; a text that
// names no value changes nothing.
bool adopt_locale_label(Locale& locale, LocaleField field, std::string_view text);

// The preview sample of the field's value; for the currency its amount
// prefix ("$", "€", "CHF" …), for the number style its amount digits.
std::string_view locale_sample(const Locale& locale, LocaleField field);

// The currency's prefix immediately followed by the number style's digits:
// "$1,234,567.89", "€1.234.567,89", "CHF1,234,567.89".
std::string preview_amount(const Locale& locale);

} // namespace settings
