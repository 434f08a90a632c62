// Storage use over the device's "storage" section:
//   "apps": [{"name", "bytes", "category"}]        category "installed_apps",
//                                                    "app_data", "cache" or "synced_files"
//   "unavailable_categories": ["synced_files", …]
//   "cache": {"directory": path, "items": [{"path", "bytes"}]}
// Nothing on the host is scanned or removed: a cleanup drops the items from
// the section.

#include <desktop_policy/storage.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string_view>

namespace desktop_policy::storage {
namespace {

constexpr std::string_view service = "storage";
// A name's position here picks the value at the same position in all_categories, so the two arrays
// must keep the same order and length.
constexpr std::array<std::string_view, 4> category_names = {"installed_apps", "app_data", "cache", "synced_files"};
constexpr std::array<StorageCategory, 4> all_categories = {
    StorageCategory::installed_apps, StorageCategory::app_data, StorageCategory::cache, StorageCategory::synced_files};

// Text that matches no name gives nothing, as does a value that is not a string. "cache" is found
// at position 2 and so yields all_categories[2].
std::optional<StorageCategory> category_of(const sim::Json& value) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const auto& text = value.get_ref<const std::string&>();
  auto found = std::find(category_names.begin(), category_names.end(), text);
  if (found == category_names.end()) {
    return std::nullopt;
  }
  return all_categories[static_cast<std::size_t>(found - category_names.begin())];
}

std::optional<AppStorageEntry> app_entry_of(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  auto bytes = sim::integer_member<std::uint64_t>(entry, "bytes");
  // An entry that is not an object takes end() here, so the comparison below turns it into a
  // missing category and nothing is dereferenced.
  auto found = entry.is_object() ? entry.find("category") : entry.end();
  auto category = found == entry.end() ? std::nullopt : category_of(*found);
  if (!name || !bytes || !category) {
    return std::nullopt;
  }
  return AppStorageEntry{std::move(*name), *bytes, *category};
}

std::optional<CleanupItem> cleanup_item_of(const sim::Json& entry) {
  auto path = sim::text_member(entry, "path");
  auto bytes = sim::integer_member<std::uint64_t>(entry, "bytes");
  // An empty path counts as missing, while an item of zero bytes is accepted.
  if (!path || path->empty() || !bytes) {
    return std::nullopt;
  }
  return CleanupItem{std::filesystem::path(*path), *bytes};
}

// Falls back to a static empty object, so callers can look up members without checking for the
// cache first. Otherwise the reference points into `section` and must not outlive it.
const sim::Json& cache_of(const sim::Json& section) {
  static const sim::Json none = sim::Json::object();
  auto found = section.find("cache");
  return found != section.end() && found->is_object() ? *found : none;
}

std::optional<std::filesystem::path> cache_directory_of(const sim::Json& section) {
  auto directory = sim::text_member(cache_of(section), "directory");
  if (!directory || directory->empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(*directory);
}

// The items of the section's cache directory when it is `cache_dir`.
std::expected<std::vector<CleanupItem>, std::string> cache_items_of(const sim::Json& section,
                                                                    const std::filesystem::path& cache_dir) {
  // An absent directory compares unequal to every path, so it ends in this error too. Paths are
  // compared as written, without normalizing: "/a/./b" does not match "/a/b".
  if (cache_directory_of(section) != cache_dir) {
    return std::unexpected("the cache directory " + cache_dir.string() + " does not exist");
  }
  return sim::list_member(cache_of(section), "items", service, "cache item list", cleanup_item_of);
}

std::uint64_t saturating_add(std::uint64_t first, std::uint64_t second) {
  // Compares against the room left instead of adding first, because the unsigned sum would wrap
  // round to a small number. With `first` 5 below the maximum and `second` 10, 10 > 5 gives the
  // maximum.
  return second > std::numeric_limits<std::uint64_t>::max() - first ? std::numeric_limits<std::uint64_t>::max()
                                                                    : first + second;
}

std::uint64_t total_of(const std::vector<CleanupItem>& items) {
  std::uint64_t total = 0;
  for (const auto& item : items) {
    total = saturating_add(total, item.bytes);
  }
  return total;
}

// Lists every category as unavailable, so that a failed read can be told from a device that stores
// nothing.
StorageSnapshot unmeasured() {
  return StorageSnapshot{{}, std::vector<StorageCategory>(all_categories.begin(), all_categories.end()), 0};
}

} // namespace

StorageRoots StorageRoots::discover() {
  auto section = sim::device().read(service, "discover");
  // A failed read and a section without a usable directory both leave the root empty, and
  // scan_storage then skips the cache directory.
  return StorageRoots{section ? cache_directory_of(*section) : std::nullopt};
}

std::map<StorageCategory, std::uint64_t> StorageSnapshot::totals() const {
  std::map<StorageCategory, std::uint64_t> totals;
  for (const auto& app : apps) {
    // The lookup creates a missing category at zero, so a category without apps has no entry in
    // the result.
    totals[app.category] = saturating_add(totals[app.category], app.bytes);
  }
  // The directory's bytes join those of apps in the cache category: 100 from apps and 50 here make
  // 150. Zero is skipped so that it adds no cache entry of its own.
  if (cache_dir_bytes > 0) {
    totals[StorageCategory::cache] = saturating_add(totals[StorageCategory::cache], cache_dir_bytes);
  }
  return totals;
}

StorageSnapshot scan_storage(const StorageRoots& roots) {
  auto section = sim::device().read(service, "scan_storage");
  if (!section) {
    return unmeasured();
  }
  auto apps = sim::list_member(*section, "apps", service, "application list", app_entry_of);
  if (!apps) {
    return unmeasured();
  }
  StorageSnapshot snapshot;
  snapshot.apps = std::move(*apps);
  auto unavailable = section->find("unavailable_categories");
  if (unavailable != section->end() && unavailable->is_array()) {
    for (const auto& value : *unavailable) {
      auto category = category_of(value);
      // Unknown names are dropped and repeated ones kept once.
      if (category &&
          std::ranges::find(snapshot.unavailable_categories, *category) == snapshot.unavailable_categories.end()) {
        snapshot.unavailable_categories.push_back(*category);
      }
    }
  }
  if (roots.cache_dir) {
    auto items = cache_items_of(*section, *roots.cache_dir);
    if (items) {
      // A cache directory that cannot be listed costs the snapshot its cache category alone; the
      // apps read above stay. The category may already be listed by the section, hence the check
      // before adding it.
      snapshot.cache_dir_bytes = total_of(*items);
    } else if (std::ranges::find(snapshot.unavailable_categories, StorageCategory::cache) ==
               snapshot.unavailable_categories.end()) {
      snapshot.unavailable_categories.push_back(StorageCategory::cache);
    }
  }
  return snapshot;
}

std::expected<CleanupPreview, CleanupError> preview_cache_cleanup(const std::filesystem::path& cache_dir) {
  auto section = sim::device().read(service, "preview_cache_cleanup");
  if (!section) {
    return std::unexpected(CleanupError{section.error()});
  }
  auto items = cache_items_of(*section, cache_dir);
  if (!items) {
    return std::unexpected(CleanupError{items.error()});
  }
  CleanupPreview preview{cache_dir, std::move(*items), 0};
  // Summed from the preview's own list, since `items` has been moved from by now.
  preview.total_bytes = total_of(preview.items);
  return preview;
}

std::expected<void, CleanupError> apply_cleanup(const CleanupPreview& preview,
                                                const std::vector<std::size_t>& indices) {
  auto result = sim::device().update(service, "apply_cleanup", [&](sim::Json& section) -> sim::Result {
    // Choosing nothing succeeds before the cache is looked at, even if its directory has changed
    // since the preview.
    if (indices.empty()) {
      return {};
    }
    // A set, so that an index given twice removes its item once; a second search for it would
    // report the item as already gone. Every index is checked before the first item is erased.
    std::set<std::size_t> chosen;
    for (auto index : indices) {
      if (index >= preview.items.size()) {
        return std::unexpected("the cleanup preview has no item " + std::to_string(index));
      }
      chosen.insert(index);
    }
    // The section may have changed since the preview was made, so its directory must still be the
    // previewed one.
    auto present = cache_items_of(section, preview.cache_dir);
    if (!present) {
      return std::unexpected(present.error());
    }
    auto& items = section["cache"]["items"];
    for (auto index : chosen) {
      // Indices count positions in the preview, not in the section, so each item is searched for
      // by path. With a, b, c previewed and 0 and 2 chosen, erasing a moves c to position 1, where
      // its path still finds it.
      const auto& path = preview.items[index].path;
      auto found = std::find_if(
          items.begin(), items.end(), [&](const sim::Json& item) { return cleanup_item_of(item)->path == path; });
      if (found == items.end()) {
        return std::unexpected("the cache item " + path.string() + " is already gone");
      }
      items.erase(found);
    }
    return {};
  });
  if (!result) {
    return std::unexpected(CleanupError{std::move(result.error())});
  }
  return {};
}

} // namespace desktop_policy::storage
