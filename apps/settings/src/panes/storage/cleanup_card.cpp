/*
 * Turns a cleanup preview into a card. Without a preview, or with one that has no items, the card
 * is a single caption and has no button, so no cleanup can be started from it. Otherwise it shows
 * item names with their sizes and a button whose press the pane's sync consumes.
 */
#include "panes/storage/cleanup_card.hpp"

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <text_forms/utf8.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

namespace settings::panes {
namespace {

constexpr std::string_view unnamed_item = "Cache item";
constexpr std::string_view only_listed =
    "Only the cache items listed below will be removed. App data, synced files, and installed packages are never "
    "part of this action.";
constexpr std::string_view nothing_to_clean = "There is no application cache to clean.";
constexpr std::size_t listed_items = 8;

} // namespace

std::string cache_item_label(const std::filesystem::path& path) {
  // A trailing separator or "." does not end the name; "..", the root or
  // nothing at all leave the item without one.
  std::string last;
  // The root is dropped first, so "/" has no components. "/a/b/" ends in an empty component that
  // is skipped and gives "b", while "/a/b/.." ends in ".." and gets the fallback name.
  for (const auto& component : path.relative_path()) {
    const std::string& text = component.native();
    if (text.empty() || text == ".") {
      continue;
    }
    last = text;
  }
  if (last.empty() || last == ".." || !text_forms::is_valid_utf8(last)) {
    return std::string(unnamed_item);
  }
  return last;
}

WidgetBox cache_cleanup_card(const std::optional<desktop_policy::storage::CleanupPreview>& preview) {
  if (!preview || preview->items.empty()) {
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text(nothing_to_clean));
    return card_box("Cache cleanup", section_box(std::move(rows)));
  }
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text(only_listed));
  // With three items the loop ends after three and does not read past the vector.
  const auto shown = std::min(preview->items.size(), listed_items);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& item = preview->items[i];
    rows.push_back(value_row(cache_item_label(item.path), format_storage_size(item.bytes)));
  }
  // The first argument is the button's id and the last the key a press writes. A total of 1250
  // bytes reads "Remove 1.2 kB".
  auto remove = kavo_ui::boxed(kavo_ui::Button(std::string(storage_keys::cleanup_button),
                                               "Remove " + format_storage_size(preview->total_bytes),
                                               std::string(storage_keys::cleanup)));
  return card_box_with_description("Cache cleanup preview", std::move(remove), section_box(std::move(rows)));
}

} // namespace settings::panes
