/*
 * Computes the relative luminance of sRGB colours and the contrast between two of them, with each
 * component clamped to 0 to 1 and made linear before it is weighed.
 */
#include <kavo_ui/color.hpp>

#include <cmath>

namespace kavo_ui {

namespace {

double linear(float component) {
  // Not-a-number reads as 0.
  double c = component > 0.0F ? std::min(static_cast<double>(component), 1.0) : 0.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relative_luminance(const Color& color) {
  return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

// The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, equal colours
// 1.
double contrast_ratio(const Color& first, const Color& second) {
  double a = relative_luminance(first);
  double b = relative_luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace kavo_ui
