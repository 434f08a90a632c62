/*
 * Checks how regional settings are chosen by their labels and previewed. A label is adopted into a
 * Locale, then the label and the sample are read back from it, and the amount preview joins the
 * currency with the number style. Adopting reports whether the Locale changed, so a false result
 * covers both an unknown text and a value already held.
 */
#include "prefs/locale_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

// Labels and samples are paired by position, so a new option needs an entry in both lists at the
// same index.
TEST(LocaleFields, EveryFieldOffersItsLabelsAndPreviewsItsSample) {
  const struct {
    LocaleField field;
    std::string key;
    std::vector<std::string_view> labels;
    // The sample of each value, in the same order.
    std::vector<std::string_view> samples;
  } cases[] = {
      {LocaleField::currency,
       "region.currency",
       {"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "CNY", "INR"},
       {"$", "€", "£", "¥", "CHF", "$", "$", "¥", "₹"}},
      {LocaleField::date_format,
       "region.date_format",
       {"ISO (2023-03-15)", "US (03/15/2023)", "European (15/03/2023)", "Long (15 Mar 2023)"},
       {"2023-03-15", "03/15/2023", "15/03/2023", "15 Mar 2023"}},
      {LocaleField::time_format, "region.time_format", {"24-hour (14:05)", "12-hour (2:05 PM)"}, {"14:05", "2:05 PM"}},
      {LocaleField::measurement,
       "region.measurement",
       {"Metric (°C, km, kg)", "Imperial (°F, mi, lb)"},
       {"21 °C", "70 °F"}},
      {LocaleField::number_style,
       "region.number_style",
       {"1,234,567.89", "1.234.567,89"},
       {"1,234,567.89", "1.234.567,89"}},
      {LocaleField::first_day_of_week,
       "region.first_day",
       {"Monday", "Sunday", "Saturday"},
       {"Monday", "Sunday", "Saturday"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(locale_setting_key(c.field), c.key);
    EXPECT_EQ(locale_option_labels(c.field), c.labels);
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      Locale locale;
      // Each turn starts from a default Locale, whose value is the first label. Adopting "USD"
      // therefore changes nothing and gives false, while "EUR" at index 1 gives true.
      ASSERT_EQ(adopt_locale_label(locale, c.field, c.labels[i]), i != 0) << c.labels[i];
      EXPECT_EQ(locale_label(locale, c.field), c.labels[i]);
      EXPECT_EQ(locale_sample(locale, c.field), c.samples[i]);
    }
  }
}

// Case is the only freedom: "GBP " with a trailing space fails, and so does "Imperial" without the
// rest of its label.
TEST(LocaleFields, OnlyTheCurrencyIsReadWithoutRegardToCase) {
  const struct {
    LocaleField field;
    std::string text;
    bool adopted;
  } cases[] = {
      {LocaleField::currency, "gbp", true},
      {LocaleField::currency, "Chf", true},
      {LocaleField::currency, "GBP ", false},
      {LocaleField::currency, "pound", false},
      {LocaleField::first_day_of_week, "sunday", false},
      {LocaleField::measurement, "Imperial", false},
      {LocaleField::time_format, "12-hour (2:05 PM)", true},
      {LocaleField::date_format, "", false},
  };
  for (const auto& c : cases) {
    Locale locale;
    EXPECT_EQ(adopt_locale_label(locale, c.field, c.text), c.adopted) << c.text;
    // A refused text must leave the Locale untouched. The adopted rows all name values other than
    // the defaults, so a change always shows.
    EXPECT_EQ(locale == Locale{}, !c.adopted) << c.text;
  }
  Locale locale;
  ASSERT_TRUE(adopt_locale_label(locale, LocaleField::currency, "gbp"));
  EXPECT_EQ(locale.currency, Currency::GBP);
  EXPECT_FALSE(adopt_locale_label(locale, LocaleField::currency, "GBP")) << "already held";
}

// The style swaps the separators only; the currency's sample stands in front without a space, even
// for the letters "CHF".
TEST(LocaleFields, TheAmountIsThePrefixFollowedByTheDigits) {
  const struct {
    Currency currency;
    NumberStyle style;
    std::string amount;
  } cases[] = {
      {Currency::USD, NumberStyle::DecimalPoint, "$1,234,567.89"},
      {Currency::EUR, NumberStyle::DecimalComma, "€1.234.567,89"},
      {Currency::CHF, NumberStyle::DecimalPoint, "CHF1,234,567.89"},
      {Currency::INR, NumberStyle::DecimalComma, "₹1.234.567,89"},
  };
  for (const auto& c : cases) {
    Locale locale;
    locale.currency = c.currency;
    locale.number_style = c.style;
    EXPECT_EQ(preview_amount(locale), c.amount);
  }
}

} // namespace
} // namespace settings
