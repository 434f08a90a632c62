#include "text_layouts.hpp"

#include "pango_layout.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kavo_ui::pango_detail {

std::size_t TextLayouts::KeyHash::operator()(const Key& key) const {
  std::size_t h = std::hash<std::string>{}(key.text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<double>{}(key.style.size));
  mix(static_cast<std::size_t>(key.style.weight));
  mix(std::hash<double>{}(key.style.max_width.value_or(-1.0)));
  mix(static_cast<std::size_t>(key.style.ellipsize));
  return h;
}

TextLayouts::~TextLayouts() {
  for (auto& [key, entry] : kept) {
    g_object_unref(entry.layout);
  }
  if (font_map != nullptr) {
    g_object_unref(shared_context);
    g_object_unref(font_map);
  }
}

// Fonts are taken at the first text, not when the renderer is made: a
// window makes its renderer before the launcher has its fonts ready.
PangoContext* TextLayouts::context() {
  if (font_map == nullptr) {
    font_map = thread_font_map();
    shared_context = create_context(font_map);
  }
  return shared_context;
}

PangoLayout* TextLayouts::layout(std::string_view text, const TextStyle& style) {
  // Keyed the way set_text reads the style, so equal layouts share an entry
  // and a size that is not a number still finds its own.
  TextStyle read = style;
  read.size = std::isfinite(style.size) && style.size > 0.0 ? style.size : 0.0;
  if (read.max_width && !std::isfinite(*read.max_width)) {
    read.max_width.reset();
  } else if (read.max_width) {
    read.max_width = std::max(*read.max_width, 0.0);
  }
  Key key{std::string(text), read};
  auto found = kept.find(key);
  if (found == kept.end()) {
    PangoLayout* made = pango_layout_new(context());
    set_text(made, text, style);
    found = kept.emplace(std::move(key), Entry{made, 0}).first;
  }
  found->second.used = generation;
  return found->second.layout;
}

void TextLayouts::sweep() {
  std::erase_if(kept, [this](auto& item) {
    if (item.second.used == generation) {
      return false;
    }
    g_object_unref(item.second.layout);
    return true;
  });
  generation += 1;
}

} // namespace kavo_ui::pango_detail
