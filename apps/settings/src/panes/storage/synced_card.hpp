#pragma once
// The "Synced storage" card: how much synced-file storage this device holds
// and can free, or why that is not known.

#include "rows/setting_rows.hpp"

#include <runtime_fs/storage.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace settings::panes {

// The sums over a snapshot's roots.
struct SyncedSums {
  std::uint64_t total = 0;
  std::uint64_t local = 0;
  std::uint64_t remote_only = 0;
  std::uint64_t reclaimable = 0;
};
SyncedSums synced_sums(const runtime_fs::storage::SyncedStorageSnapshot& snapshot);

// The card from the last snapshot, the card's message and whether an
// eviction runs; without a snapshot, the message alone.
WidgetBox synced_storage_card(const std::optional<runtime_fs::storage::SyncedStorageSnapshot>& synced,
                              const std::optional<std::string>& message,
                              bool evicting);

} // namespace settings::panes
