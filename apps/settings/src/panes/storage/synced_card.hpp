#pragma once
// The "Synced storage" card: how much synced-file storage this device holds
// and can free, or why that is not known.

#include "rows/setting_rows.hpp"

#include <runtime_fs/storage.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

// The sums over a snapshot's roots.
struct SyncedSums {
  std::uint64_t total = 0;
  std::uint64_t local = 0;
  std::uint64_t remote_only = 0;
  std::uint64_t reclaimable = 0;
};
SyncedSums synced_sums(const runtime_fs::storage::SyncedStorageSnapshot& snapshot);

// The files the card lists after a snapshot: those it listed before keep
// their rows, with what the snapshot says of them now (nothing to free once
// freed), then the snapshot's other reclaimable files, at most eight in all.
std::vector<runtime_fs::storage::SyncedFileState>
listed_synced_files(const std::vector<runtime_fs::storage::SyncedFileState>& listed,
                    const runtime_fs::storage::SyncedStorageSnapshot& snapshot);

// Where the card's work stands: an eviction runs, or the storage is read
// again after one.
enum class SyncedWork { none, evicting, reading_again };

// The card from the last snapshot, the files it lists, the card's message
// and its work; without a snapshot, the message alone. The Free button and
// what stands in its place (why nothing can be freed now) share the title
// line, which keeps a button's height, so the card keeps its height.
WidgetBox synced_storage_card(const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced,
                              const std::vector<runtime_fs::storage::SyncedFileState>& listed,
                              const std::optional<std::string>& message,
                              SyncedWork work);

} // namespace settings::panes
