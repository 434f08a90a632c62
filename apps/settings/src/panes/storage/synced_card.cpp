/*
 * Builds the card for synced storage from the last snapshot and works out which files it lists. A
 * new snapshot goes through listed_synced_files, which carries the earlier rows over, and the
 * result comes back with the snapshot when synced_storage_card builds the card. The card adds up
 * the roots with synced_sums and gives the sums to title_line_end, which offers the Free button or
 * puts a reason in its place. No state is kept here; the pane holds the snapshot, the list and the
 * message.
 */
#include "panes/storage/synced_card.hpp"

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/container.hpp>

#include <algorithm>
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
constexpr std::string_view card_title = "Synced storage";

// The Free button, or why nothing can be freed now, in a button's height.
WidgetBox
title_line_end(const runtime_fs::storage::SyncedStorageSnapshot& synced, const SyncedSums& sums, SyncedWork work) {
  WidgetBox end;
  // Running work is looked at before the sums, so the button is not offered while an eviction or a
  // new reading is under way, even if the old sums still show something to free.
  if (work == SyncedWork::evicting) {
    end = caption_text(verifying);
  } else if (work == SyncedWork::reading_again) {
    end = caption_text(StoragePane::loading_synced);
  } else if (sums.reclaimable == 0) {
    end = caption_text(synced.online ? nothing_reclaimable : offline);
  } else {
    end = kavo_ui::boxed(kavo_ui::Button(std::string(storage_keys::free_synced_button),
                                         "Free " + format_storage_size(sums.reclaimable),
                                         std::string(storage_keys::free_synced)));
  }
  kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::row();
  style.min_height = kavo_ui::Dimension::points(kavo_ui::Button::height);
  style.align_items = kavo_ui::Align::Center;
  return kavo_ui::boxed(kavo_ui::Container::with_child(std::move(end)).with_style(style));
}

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

std::vector<runtime_fs::storage::SyncedFileState>
listed_synced_files(const std::vector<runtime_fs::storage::SyncedFileState>& listed,
                    const runtime_fs::storage::SyncedStorageSnapshot& snapshot) {
  std::vector<runtime_fs::storage::SyncedFileState> shown;
  // Listed files A with 5 and B with 3, and a snapshot with A at 0 and C at 7, give A 0, B 0 and C
  // 7. Only the reclaimable size is refreshed; the rest of a kept row is as it was listed before.
  for (auto file : listed) {
    auto now = std::ranges::find(snapshot.files, file.path, &runtime_fs::storage::SyncedFileState::path);
    file.reclaimable_bytes = now == snapshot.files.end() ? 0 : now->reclaimable_bytes;
    shown.push_back(std::move(file));
  }
  for (const auto& file : snapshot.files) {
    // The test is for equality, so the cap holds only while listed brings at most eight rows
    // itself, as it does when it is an earlier result of this function.
    if (shown.size() == listed_files) {
      break;
    }
    if (file.reclaimable_bytes != 0 &&
        std::ranges::find(shown, file.path, &runtime_fs::storage::SyncedFileState::path) == shown.end()) {
      shown.push_back(file);
    }
  }
  return shown;
}

WidgetBox synced_storage_card(const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced,
                              const std::vector<runtime_fs::storage::SyncedFileState>& listed,
                              const std::optional<std::string>& message,
                              SyncedWork work) {
  std::vector<WidgetBox> rows;
  if (!synced) {
    // An eviction the page before this one started runs before the first
    // snapshot of this one.
    rows.push_back(caption_text(work == SyncedWork::evicting ? verifying
                                : message                    ? std::string_view(*message)
                                                             : no_accounting));
    return card_box(card_title, section_box(std::move(rows)));
  }
  const auto sums = synced_sums(*synced);
  rows.push_back(value_row("On this device", format_storage_size(sums.local)));
  rows.push_back(value_row("On other devices only", format_storage_size(sums.remote_only)));
  rows.push_back(value_row("Safe to free", format_storage_size(sums.reclaimable)));
  rows.push_back(status_line_row(message));
  for (const auto& file : listed) {
    rows.push_back(value_row(file.name, format_storage_size(file.reclaimable_bytes)));
  }
  return card_box_with_description(card_title, title_line_end(*synced, sums, work), section_box(std::move(rows)));
}

} // namespace settings::panes
