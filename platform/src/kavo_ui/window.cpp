/*
 * Works out the scale of a window and its size and place in physical pixels. window_ui_scale picks
 * a factor from an explicit setting or from the X resources text, and place_window takes a scale
 * to turn logical sizes into pixels and fit them to a display area. Both work only on their
 * arguments, and input that does not parse is passed over rather than reported.
 */
#include <kavo_ui/window.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kavo_ui {

namespace {

constexpr double smallest_scale = 0.5;
constexpr double largest_scale = 4.0;
constexpr double unscaled_dpi = 96.0;

// The smallest window, in logical pixels: below it no page lays out sensibly.
constexpr double minimum_width = 360;
constexpr double minimum_height = 240;
// SDL refuses larger windows.
constexpr long largest_side = 16384;

// At least one pixel, so that a tiny logical size does not round to an empty window.
int pixels(double logical, double scale) {
  return static_cast<int>(std::clamp(std::lround(logical * scale), 1L, largest_side));
}

std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  // A carriage return is cut only at the end, where a line with a Windows ending leaves one.
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<double> positive_number(std::string_view text) {
  text = trimmed(text);
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number, so "1.5x" is refused. from_chars also reads "inf" and
  // "nan", hence the test for a finite value.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0.0) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> xft_dpi(std::string_view resources) {
  constexpr std::string_view key = "Xft.dpi:";
  while (!resources.empty()) {
    auto end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    if (line.starts_with(key)) {
      // The first line with the key decides: if its value is bad, later lines are not tried.
      return positive_number(line.substr(key.size()));
    }
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
  }
  return std::nullopt;
}

} // namespace

WindowPlacement
place_window(double logical_width, double logical_height, double scale, std::optional<DisplayArea> area) {
  WindowPlacement placement;
  placement.min_width = pixels(minimum_width, scale);
  placement.min_height = pixels(minimum_height, scale);
  placement.width = std::max(pixels(logical_width, scale), placement.min_width);
  placement.height = std::max(pixels(logical_height, scale), placement.min_height);
  if (!area || area->width <= 0 || area->height <= 0) {
    return placement;
  }
  // A display smaller than the window gets a window that fills it.
  placement.width = std::min(placement.width, area->width);
  placement.height = std::min(placement.height, area->height);
  // The minimum shrinks along with the window, or it would exceed the size just set on a small
  // display.
  placement.min_width = std::min(placement.min_width, area->width);
  placement.min_height = std::min(placement.min_height, area->height);
  // Centres within the area, whose origin need not be zero: a window 800 wide in an area 1920 wide
  // that starts at 1920 gets x = 1920 + 1120 / 2 = 2480.
  placement.x = area->x + (area->width - placement.width) / 2;
  placement.y = area->y + (area->height - placement.height) / 2;
  return placement;
}

// The variable wins over the resources, but one that is not a positive number falls through to
// them. A dpi of 144 gives 1.5.
double window_ui_scale(std::optional<std::string_view> scale_variable, std::optional<std::string_view> x_resources) {
  if (scale_variable) {
    if (auto scale = positive_number(*scale_variable)) {
      return std::clamp(*scale, smallest_scale, largest_scale);
    }
  }
  if (x_resources) {
    if (auto dpi = xft_dpi(*x_resources)) {
      // Quarter steps: a dpi a little off 96 (100, 101) is no reason to blur
      // every line by a fractional scale.
      double scale = std::round(*dpi / unscaled_dpi * 4.0) / 4.0;
      return std::clamp(scale, smallest_scale, largest_scale);
    }
  }
  return 1.0;
}

} // namespace kavo_ui
