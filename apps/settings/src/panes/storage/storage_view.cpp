// The Storage page: five cards, always in this order: the storage use by
// category, the synced storage, the largest items, the cache cleanup and the
// storage tools, whose title line says why a tool could not be opened; then
// the line of a cleanup that failed.

#include "panes/storage/cleanup_card.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/storage/synced_card.hpp"

#include "actions/control_button.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using desktop_policy::storage::AppStorageEntry;
using desktop_policy::storage::StorageCategory;
using desktop_policy::storage::StorageSnapshot;

constexpr std::string_view not_available = "Not available";
constexpr std::string_view no_app_storage = "No Kavo application storage was found on this device.";
constexpr std::string_view tools_caption = "These open the exact specialist workspace through the shell. Settings "
                                           "does not duplicate destructive disk or restore workflows.";
constexpr std::size_t listed_entries = 8;

constexpr std::array<StorageCategory, 4> categories = {
    StorageCategory::installed_apps, StorageCategory::app_data, StorageCategory::cache, StorageCategory::synced_files};

// Synced files are measured by the synced storage, the rest by the scan.
std::string category_value(const StorageSnapshot& scan,
                           const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced,
                           StorageCategory category) {
  if (category == StorageCategory::synced_files) {
    return synced ? format_storage_size(synced_sums(*synced).total) : std::string(not_available);
  }
  if (std::ranges::find(scan.unavailable_categories, category) != scan.unavailable_categories.end()) {
    return std::string(not_available);
  }
  auto totals = scan.totals();
  auto found = totals.find(category);
  return format_storage_size(found == totals.end() ? 0 : found->second);
}

WidgetBox storage_use_card(const StorageSnapshot& scan,
                           const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced) {
  std::vector<WidgetBox> rows;
  for (auto category : categories) {
    rows.push_back(value_row(storage_category_label(category), category_value(scan, synced, category)));
  }
  return card_box("Storage use", section_box(std::move(rows)));
}

WidgetBox largest_items_card(const StorageSnapshot& scan) {
  std::vector<WidgetBox> rows;
  if (scan.apps.empty()) {
    rows.push_back(caption_text(no_app_storage));
    return card_box("Largest items", section_box(std::move(rows)));
  }
  std::vector<AppStorageEntry> largest = scan.apps;
  std::ranges::stable_sort(largest, [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
  largest.resize(std::min(largest.size(), listed_entries));
  for (const auto& entry : largest) {
    rows.push_back(value_row(
        entry.name, format_storage_size(entry.bytes) + " · " + std::string(storage_category_label(entry.category))));
  }
  return card_box("Largest items", section_box(std::move(rows)));
}

// A click opens the tool as the storage operation does and ends with what
// that said: "Opened Disks.", or why not, which the card's line shows.
WidgetBox tool_button(const StorageTool& tool, const SharedDeedReport& report) {
  return kavo_ui::boxed(control_button(kavo_ui::Button(std::string(tool.button_id), std::string(tool.label)),
                                       [&tool, report]() -> kavo_ui::DeedOutcome {
                                         if (open_storage_tool(tool, *report)) {
                                           return std::string(tool.opened);
                                         }
                                         return std::unexpected(report->line().value_or(std::string()));
                                       }));
}

WidgetBox storage_tools_card(const SharedDeedReport& report) {
  std::vector<WidgetBox> rows;
  for (const auto& tool : storage_tools()) {
    rows.push_back(described_setting_row(tool.name, tool.description, tool_button(tool, report)));
  }
  rows.push_back(caption_text(tools_caption));
  return card_with_line("Storage tools", report->line(), section_box(std::move(rows)));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> StoragePane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(storage_use_card(local_scan, synced));
  const auto work = is_evicting()                 ? SyncedWork::evicting
                    : synced && snapshot_receiver ? SyncedWork::reading_again
                                                  : SyncedWork::none;
  cards.push_back(synced_storage_card(synced, listed_synced, synced_message, work));
  cards.push_back(largest_items_card(local_scan));
  cards.push_back(cache_cleanup_card(cleanup_preview));
  cards.push_back(storage_tools_card(tools));
  // Below every control, so its coming and going moves none.
  if (status_line) {
    cards.push_back(caption_text(*status_line));
  }
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
