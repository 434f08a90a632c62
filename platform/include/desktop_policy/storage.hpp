#pragma once
// How the device's storage is used: the roots the scan looks at, the scan of
// each application's storage by category, and the application cache that a
// cleanup previews and then removes item by item.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop_policy::storage {

enum class StorageCategory : std::uint8_t { installed_apps = 0, app_data = 1, cache = 2, synced_files = 3 };

// Where the scan and the cleanup look.
struct StorageRoots {
  // The directory whose items a cache cleanup removes; none when the device
  // has no application cache.
  std::optional<std::filesystem::path> cache_dir;

  // The roots of this device.
  static StorageRoots discover();

  bool operator==(const StorageRoots&) const = default;
};

struct AppStorageEntry {
  std::string name;
  std::uint64_t bytes = 0;
  StorageCategory category = StorageCategory::installed_apps;

  bool operator==(const AppStorageEntry&) const = default;
};

struct StorageSnapshot {
  // One entry per application's storage item, in the order the scan found them.
  std::vector<AppStorageEntry> apps;
  // Categories the scan could not measure.
  std::vector<StorageCategory> unavailable_categories;
  // The bytes held in the cache directory, which belong to the cache category.
  std::uint64_t cache_dir_bytes = 0;

  // Bytes by category over the entries and the cache directory, saturating;
  // a category with nothing in it has no entry.
  std::map<StorageCategory, std::uint64_t> totals() const;

  bool operator==(const StorageSnapshot&) const = default;
};

// Scans the roots. A device whose storage cannot be read gives no entries and
// every category unavailable, so nothing is shown as measured.
StorageSnapshot scan_storage(const StorageRoots& roots);

struct CleanupItem {
  std::filesystem::path path;
  std::uint64_t bytes = 0;

  bool operator==(const CleanupItem&) const = default;
};

struct CleanupPreview {
  std::filesystem::path cache_dir;
  // In the order the device lists them.
  std::vector<CleanupItem> items;
  std::uint64_t total_bytes = 0;

  bool operator==(const CleanupPreview&) const = default;
};

struct CleanupError {
  std::string message;

  const std::string& display() const { return message; }
  bool operator==(const CleanupError&) const = default;
};

// The items a cleanup of the cache directory would remove, with their total.
std::expected<CleanupPreview, CleanupError> preview_cache_cleanup(const std::filesystem::path& cache_dir);

// Removes the items at the indices of the preview, all or none: an index
// outside the preview, or an item no longer in the cache, fails and removes
// nothing. A repeated index counts once.
std::expected<void, CleanupError> apply_cleanup(const CleanupPreview& preview, const std::vector<std::size_t>& indices);

} // namespace desktop_policy::storage
