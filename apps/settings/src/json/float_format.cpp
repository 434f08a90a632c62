/*
 * Writes floats as JSON numbers: `std::to_chars` finds the shortest digits that read back to the
 * same value, and `lay_out` arranges them anew. Both widths go through `append_float`, which
 * settles null and zero itself, so `lay_out` gets finite, nonzero values.
 */
#include "json/float_format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace settings::json {
namespace {

// Lays out the shortest scientific text of to_chars ("d.ddde±XX").
void lay_out(std::string& out, std::string_view scientific) {
  if (scientific.front() == '-') {
    out.push_back('-');
    scientific.remove_prefix(1);
  }
  const auto e_at = scientific.find('e');
  const std::string_view mantissa = scientific.substr(0, e_at);
  int exponent = 0;
  // A sign follows the `e`, so the digits start two characters on; `from_chars` would refuse a
  // plus.
  std::from_chars(scientific.data() + e_at + 2, scientific.data() + scientific.size(), exponent);
  if (scientific[e_at + 1] == '-') {
    exponent = -exponent;
  }
  std::string digits;
  digits.reserve(mantissa.size());
  for (char c : mantissa) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  const int count = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent < 16) {
    if (exponent < 0) {
      // 1.5e-05 has the digits 15: "0.", four zeros and 15 give 0.000015.
      out.append("0.");
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits);
    } else if (count <= exponent + 1) {
      // 1.2e+03 has two digits and needs four before the point, giving 1200.0.
      out.append(digits);
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
      out.append(".0");
    } else {
      // 1.2345e+02 is split after three digits, giving 123.45.
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return;
  }
  out.push_back(digits.front());
  if (count > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  // Going through the int drops the padding zero: 1e-07 becomes 1e-7.
  out.append(std::to_string(exponent < 0 ? -exponent : exponent));
}

template <typename Float> void append_float(std::string& out, Float value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  lay_out(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace

void append_f64(std::string& out, double value) {
  append_float(out, value);
}

std::string format_f64(double value) {
  std::string out;
  append_float(out, value);
  return out;
}

std::string format_f32(float value) {
  std::string out;
  append_float(out, value);
  return out;
}

} // namespace settings::json
