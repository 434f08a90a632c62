#pragma once
// The renderer's Pango layouts, one per text run and style, kept from one
// frame to the next: a frame mostly draws the texts of the frame before,
// and setting a layout's text shapes it again.

#include <kavo_ui/scene.hpp>

#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavo_ui::pango_detail {

class TextLayouts {
public:
  TextLayouts() = default;
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // The layouts' context; fonts are taken at the first call.
  PangoContext* context();
  // The layout of the text in the style, set the way the measurer sets it.
  PangoLayout* layout(std::string_view text, const TextStyle& style);
  // Drops the layouts that no call asked for since the last sweep.
  void sweep();

private:
  struct Key {
    std::string text;
    TextStyle style;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    PangoLayout* layout = nullptr;
    std::uint64_t used = 0;
  };

  PangoFontMap* font_map = nullptr;
  PangoContext* shared_context = nullptr;
  std::unordered_map<Key, Entry, KeyHash> kept;
  std::uint64_t generation = 1;
};

} // namespace kavo_ui::pango_detail
