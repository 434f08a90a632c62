#include "pango_layout.hpp"

#include "icon_glyphs.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include <kavo_ui/pango_text.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavo_ui {

void load_font_configuration() {
  static std::once_flag fontconfig_loaded;
  std::call_once(fontconfig_loaded, [] { FcInit(); });
}

} // namespace kavo_ui

namespace kavo_ui::pango_detail {

namespace {

// No character is narrower than this share of the size but those that take
// no room at all (marks, joiners); an ellipsized paragraph is cut after as
// many characters as its width could hold at this width, and after this
// many when it has no width.
constexpr double narrowest_advance = 0.1;
constexpr std::size_t least_kept_characters = 64;
constexpr std::size_t most_kept_without_width = 1024;
constexpr std::string_view ellipsis = "\u2026";

bool starts_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::size_t kept_characters(const TextStyle& style, double size) {
  if (!style.max_width || !std::isfinite(*style.max_width) || size <= 0.0) {
    return most_kept_without_width;
  }
  const double fits = std::ceil(std::max(*style.max_width, 0.0) / (size * narrowest_advance));
  return std::max(least_kept_characters, static_cast<std::size_t>(std::min(fits, 1e9)));
}

// The paragraph's first `keep` characters and an ellipsis (in the middle:
// its first and last halves of them around the ellipsis), or none when it is
// not longer than that.
std::optional<std::string> cut_paragraph(std::string_view paragraph, std::size_t keep, bool middle) {
  if (paragraph.size() <= keep) {
    return std::nullopt;
  }
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    if (starts_character(paragraph[i])) {
      starts.push_back(i);
    }
  }
  if (starts.size() <= keep) {
    return std::nullopt;
  }
  if (!middle) {
    return std::string(paragraph.substr(0, starts[keep])) + std::string(ellipsis);
  }
  const std::size_t head = keep / 2;
  return std::string(paragraph.substr(0, starts[head])) + std::string(ellipsis) +
         std::string(paragraph.substr(starts[starts.size() - (keep - head)]));
}

// The text an ellipsized style shows: each paragraph cut to `keep`
// characters; the text itself when none is that long.
std::string ellipsized_text(std::string text, std::size_t keep, bool middle) {
  // No paragraph can hold more characters than the text has bytes.
  if (text.size() <= keep) {
    return text;
  }
  std::string out;
  bool cut = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view paragraph =
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto shorter = cut_paragraph(paragraph, keep, middle)) {
      out += *shorter;
      cut = true;
    } else {
      out += paragraph;
    }
    if (end == std::string::npos) {
      break;
    }
    out += '\n';
    start = end + 1;
  }
  if (!cut) {
    return text;
  }
  return out;
}

} // namespace

PangoFontMap* thread_font_map() {
  load_font_configuration();
  // Pango keeps one per thread, so a map is never used from two threads.
  return PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default()));
}

PangoContext* create_context(PangoFontMap* font_map) {
  PangoContext* context = pango_font_map_create_context(font_map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_shape_renderer(context, draw_icon_glyph, nullptr, nullptr);
  return context;
}

void set_text(PangoLayout* layout, std::string_view text, const TextStyle& style) {
  // Pango wants valid UTF-8; invalid bytes would drop the whole run.
  const char* end = nullptr;
  std::string valid(text);
  if (!g_utf8_validate(valid.data(), static_cast<gssize>(valid.size()), &end)) {
    gchar* fixed = g_utf8_make_valid(valid.data(), static_cast<gssize>(valid.size()));
    valid = fixed;
    g_free(fixed);
  }
  double size = std::isfinite(style.size) && style.size > 0.0 ? style.size : 0.0;
  if (style.ellipsize) {
    valid = ellipsized_text(std::move(valid), kept_characters(style, size), style.ellipsize_middle);
  }
  pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family_static(font, toolkit_font_family);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style.weight));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  set_icon_glyphs(layout, valid, size);

  if (style.max_width && std::isfinite(*style.max_width)) {
    pango_layout_set_width(layout, static_cast<int>(std::max(*style.max_width, 0.0) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  } else {
    pango_layout_set_width(layout, -1);
  }
  // The layout is reused across runs, so the mode is set every time; with a
  // width and the default height, an ellipsized paragraph keeps to one line.
  PangoEllipsizeMode mode = style.ellipsize_middle ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END;
  pango_layout_set_ellipsize(layout, style.ellipsize ? mode : PANGO_ELLIPSIZE_NONE);
}

std::vector<double> caret_stops(PangoLayout* layout) {
  const std::string_view text = pango_layout_get_text(layout);
  // Each cluster (characters shaped together) by its first byte, with its
  // width; its characters share the width evenly.
  std::vector<std::pair<std::size_t, double>> clusters;
  clusters.reserve(static_cast<std::size_t>(std::max(pango_layout_get_character_count(layout), 0)));
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    if (pango_layout_iter_get_run_readonly(iter) == nullptr) {
      continue; // the end of a line
    }
    PangoRectangle logical;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
    clusters.emplace_back(static_cast<std::size_t>(std::max(pango_layout_iter_get_index(iter), 0)),
                          std::abs(static_cast<double>(logical.width)) / PANGO_SCALE);
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);
  std::ranges::sort(clusters);

  // Walks the characters with the cluster each belongs to (none before the
  // first cluster).
  auto each_character = [&text, &clusters](auto&& visit) {
    std::size_t current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!starts_character(text[i])) {
        continue;
      }
      while (current + 1 < clusters.size() && clusters[current + 1].first <= i) {
        ++current;
      }
      visit(!clusters.empty() && clusters[current].first <= i ? std::optional(current) : std::nullopt);
    }
  };
  std::vector<std::size_t> members(clusters.size(), 0);
  std::size_t characters = 0;
  each_character([&](std::optional<std::size_t> cluster) {
    ++characters;
    if (cluster) {
      ++members[*cluster];
    }
  });
  std::vector<double> stops;
  stops.reserve(characters + 1);
  stops.push_back(0.0);
  each_character([&](std::optional<std::size_t> cluster) {
    const double share = cluster ? clusters[*cluster].second / static_cast<double>(members[*cluster]) : 0.0;
    stops.push_back(stops.back() + share);
  });
  return stops;
}

} // namespace kavo_ui::pango_detail

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and caches for the life of the process
// and never frees them, nor does libdbus (which SDL's window loads for input
// methods) free what a bus it cannot reach left behind; leak checks of
// programs that draw text or open a window ignore them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
