/*
 * Measures text through a single Pango layout that each PangoTextMeasurer owns and sets anew for
 * every question. measure() looks in a table of earlier answers first and goes to Pango only on a
 * miss, and line_height() goes through it with an empty text. caret_stops() skips the table but
 * reuses the same layout, so whatever the layout holds between calls means nothing: each use must
 * call set_text before reading from it.
 */
#include <kavo_ui/pango_text.hpp>

#include "pango_layout.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

namespace kavo_ui {

namespace {

// Layout measures the same texts many times in one pass and again in every
// pass, so answers are kept; the table is emptied when it grows too big.
constexpr std::size_t max_remembered = 4096;

struct MeasureKey {
  std::string text;
  double size = 0.0;
  FontWeight weight = FontWeight::Normal;
  double max_width = -1.0; // none
  bool ellipsize = false;
  bool ellipsize_middle = false;
  friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};

// Mixes in every field that operator== compares. Unequal keys may share a hash, which costs only
// time, since equality still decides.
struct MeasureKeyHash {
  std::size_t operator()(const MeasureKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>{}(k.size));
    mix(static_cast<std::size_t>(k.weight));
    mix(std::hash<double>{}(k.max_width));
    mix(static_cast<std::size_t>(k.ellipsize));
    mix(static_cast<std::size_t>(k.ellipsize_middle));
    return h;
  }
};

} // namespace

// The context is made from the font map and the layout from the context. The state holds one
// reference to each and gives them up in the reverse order.
struct PangoTextMeasurer::State {
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  std::unordered_map<MeasureKey, TextMetrics, MeasureKeyHash> remembered;

  State() {
    font_map = pango_detail::thread_font_map();
    context = pango_detail::create_context(font_map);
    layout = pango_layout_new(context);
  }
  ~State() {
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(font_map);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

PangoTextMeasurer::PangoTextMeasurer() : state(std::make_unique<State>()) {
}

PangoTextMeasurer::~PangoTextMeasurer() = default;

TextMetrics PangoTextMeasurer::measure(std::string_view text, const TextStyle& style) {
  // Keyed the way set_text reads the style, so equal layouts share an entry.
  double size = std::isfinite(style.size) && style.size > 0.0 ? style.size : 0.0;
  // No limit, infinity and NaN all become -1, while a negative limit becomes 0, so -1 cannot clash
  // with a real width: 120 stays 120, -5 gives 0. NaN in a key would never equal itself, and its
  // entry would never be found again.
  double max_width = style.max_width && std::isfinite(*style.max_width) ? std::max(*style.max_width, 0.0) : -1.0;
  MeasureKey key{std::string(text), size, style.weight, max_width, style.ellipsize, style.ellipsize_middle};
  if (auto it = state->remembered.find(key); it != state->remembered.end()) {
    return it->second;
  }
  pango_detail::set_text(state->layout, text, style);
  PangoRectangle logical;
  pango_layout_get_extents(state->layout, nullptr, &logical);
  TextMetrics m;
  // Pango counts in units of 1/PANGO_SCALE, which is 1/1024: a logical width of 2560 is 2.5.
  m.width = static_cast<double>(logical.width) / PANGO_SCALE;
  m.height = static_cast<double>(logical.height) / PANGO_SCALE;
  m.lines = static_cast<std::size_t>(pango_layout_get_line_count(state->layout));
  // Emptied before the insert, so the table never holds more than max_remembered entries. Answers
  // are returned by value, so none is lost to a caller here.
  if (state->remembered.size() >= max_remembered) {
    state->remembered.clear();
  }
  state->remembered.emplace(std::move(key), m);
  return m;
}

std::vector<double> PangoTextMeasurer::caret_stops(std::string_view text, const TextStyle& style) {
  // Caret positions are wanted along one unwrapped line, so the wrapping width and the ellipsis
  // are taken off a copy of the style.
  TextStyle line = style;
  line.max_width.reset();
  line.ellipsize = false;
  pango_detail::set_text(state->layout, text, line);
  return pango_detail::caret_stops(state->layout);
}

// Pango gives an empty layout the height of one line in its font, so the empty text answers this,
// and the table remembers it per size.
double PangoTextMeasurer::line_height(double size) {
  TextStyle style;
  style.size = size;
  return measure("", style).height;
}

} // namespace kavo_ui
