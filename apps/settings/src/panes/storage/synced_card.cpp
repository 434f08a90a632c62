#include "panes/storage/synced_card.hpp"

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <string_view>
#include <vector>

namespace settings::panes {
namespace {

constexpr std::string_view no_accounting = "Sync storage accounting is not available.";
constexpr std::string_view verifying = "Verifying remote copies and freeing local space…";
constexpr std::string_view nothing_reclaimable =
    "Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays local.";
constexpr std::string_view offline = "You are offline. Local synced content stays available and cannot be reclaimed.";
constexpr std::size_t listed_files = 8;

} // namespace

SyncedSums synced_sums(const runtime_fs::storage::SyncedStorageSnapshot& snapshot) {
  SyncedSums sums;
  for (const auto& root : snapshot.roots) {
    sums.total += root.total_bytes;
    sums.local += root.local_bytes;
    sums.remote_only += root.remote_only_bytes;
    sums.reclaimable += root.reclaimable_bytes;
  }
  return sums;
}

WidgetBox synced_storage_card(const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced,
                              const std::optional<std::string>& message,
                              bool evicting) {
  std::vector<WidgetBox> rows;
  if (!synced) {
    rows.push_back(caption_text(message ? std::string_view(*message) : no_accounting));
    return card_box("Synced storage", section_box(std::move(rows)));
  }
  const auto sums = synced_sums(*synced);
  rows.push_back(value_row("On this device", format_storage_size(sums.local)));
  rows.push_back(value_row("On other devices only", format_storage_size(sums.remote_only)));
  rows.push_back(value_row("Safe to free", format_storage_size(sums.reclaimable)));
  rows.push_back(status_line_row(message));
  std::size_t listed = 0;
  for (const auto& file : synced->files) {
    if (file.reclaimable_bytes == 0) {
      continue;
    }
    if (listed++ == listed_files) {
      break;
    }
    rows.push_back(value_row(file.name, format_storage_size(file.reclaimable_bytes)));
  }
  if (sums.reclaimable == 0 || evicting) {
    rows.push_back(caption_text(evicting ? verifying : synced->online ? nothing_reclaimable : offline));
    return card_box("Synced storage", section_box(std::move(rows)));
  }
  auto free = kavo_ui::boxed(kavo_ui::Button(std::string(storage_keys::free_synced_button),
                                             "Free " + format_storage_size(sums.reclaimable),
                                             std::string(storage_keys::free_synced)));
  return card_box_with_description("Synced storage", std::move(free), section_box(std::move(rows)));
}

} // namespace settings::panes
