/*
 * Checks the text that format_f64 and format_f32 give for floating-point numbers, first with fixed
 * examples of the layout and then with random bit patterns that must survive a trip through
 * std::from_chars. The random tests use fixed seeds, so a failure can be repeated.
 */
#include "json/float_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using settings::json::format_f32;
using settings::json::format_f64;

struct Case {
  double value;
  const char* text;
};

// A whole number keeps a ".0". The exponent form starts at 1e16 and again below 1e-5: 1e-5 is
// written out as 0.00001, 1e-6 is not. Positive exponents carry a plus sign, and NaN and the
// infinities become null because JSON has no number for them.
TEST(FormatF64, WritesTheAgreedLayout) {
  const Case cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.2345678901234568e20, "1.2345678901234568e+20"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {-1e-7, "-1e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_f64(c.value), c.text) << c.text;
  }
}

TEST(FormatF64, RandomFiniteDoublesReadBackBitIdentical) {
  std::mt19937_64 random(20240611);
  int checked = 0;
  while (checked < 200000) {
    // Random bits reach tiny, huge and denormal values alike. Patterns that are not finite are
    // skipped without counting, as "null" can't be read back.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = format_f64(value);
    double back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc{}) << text;
    ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
    // Compared as bits because -0.0 == 0.0 holds as doubles and would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    ++checked;
  }
}

TEST(FormatF32, WritesShortestSinglePrecisionDigits) {
  // Widened to double, 0.1f would need the digits 0.10000000149011612, so the formatter has to
  // work in single precision.
  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(1.0f), "1.0");
  EXPECT_EQ(format_f32(0.75f), "0.75");
  EXPECT_EQ(format_f32(-0.0f), "-0.0");
  EXPECT_EQ(format_f32(1e16f), "1e+16");
  EXPECT_EQ(format_f32(1e-7f), "1e-7");
  EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "null");
}

TEST(FormatF32, RandomFiniteFloatsReadBackBitIdentical) {
  std::mt19937 random(7);
  int checked = 0;
  while (checked < 200000) {
    // The generator's result type may be wider than 32 bits, and bit_cast demands equal sizes,
    // hence the cast.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = format_f32(value);
    float back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc{}) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << text;
    ++checked;
  }
}

} // namespace
