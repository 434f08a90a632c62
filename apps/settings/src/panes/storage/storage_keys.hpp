#pragma once
// The press keys of the Storage page's buttons and the buttons' ids. A press
// writes true under its key; the pane's sync consumes it.

#include <string_view>

namespace settings::panes::storage_keys {

inline constexpr std::string_view cleanup = "storage.cleanup.confirmed.edit";
inline constexpr std::string_view free_synced = "storage.sync.free.edit";
inline constexpr std::string_view open_disks = "storage.open.disks.edit";
inline constexpr std::string_view open_backups = "storage.open.backups.edit";

inline constexpr std::string_view cleanup_button = "storage.clean";
inline constexpr std::string_view free_synced_button = "storage.sync.free";
inline constexpr std::string_view disks_button = "storage.disks";
inline constexpr std::string_view backups_button = "storage.backups";

} // namespace settings::panes::storage_keys
