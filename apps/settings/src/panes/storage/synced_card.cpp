#include "panes/storage/synced_card.hpp"

#include <string_view>
#include <vector>

namespace settings::panes {
namespace {

constexpr std::string_view no_accounting = "Sync storage accounting is not available.";

} // namespace

WidgetBox synced_storage_card(const std::optional<std::string>& message) {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text(message ? std::string_view(*message) : no_accounting));
  return card_box("Synced storage", section_box(std::move(rows)));
}

} // namespace settings::panes
