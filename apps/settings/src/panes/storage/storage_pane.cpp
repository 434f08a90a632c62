// The Storage pane's state: the local scan and the cache preview read when
// the pane opens, the builder steps, the outcome of a request and the size
// texts.

#include "panes/storage/storage_pane.hpp"
#include "panes/storage/make_storage_pane.hpp"

#include "operations/operation_text.hpp"
#include "section_list/settings_section.hpp"

#include <array>
#include <cstdio>
#include <kavo_ui/widgets/support.hpp>
#include <utility>

namespace settings::panes {
namespace {

namespace storage = desktop_policy::storage;

// A failed preview is left out: the page then offers no cleanup.
std::optional<storage::CleanupPreview> preview_of(const storage::StorageRoots& roots) {
  if (!roots.cache_dir) {
    return std::nullopt;
  }
  auto preview = storage::preview_cache_cleanup(*roots.cache_dir);
  return preview ? std::optional(std::move(*preview)) : std::nullopt;
}

struct SizeUnit {
  std::uint64_t divisor;
  const char* name;
};

constexpr std::array<SizeUnit, 3> size_units = {{{1'000'000'000, "GB"}, {1'000'000, "MB"}, {1'000, "kB"}}};

} // namespace

LocalStorage read_local_storage(const storage::StorageRoots& roots) {
  return LocalStorage{storage::scan_storage(roots), preview_of(roots)};
}

std::string format_storage_size(std::uint64_t bytes) {
  for (const auto& unit : size_units) {
    if (bytes >= unit.divisor) {
      // printf rounds the exact binary quotient to the nearest tenth, an
      // exact tie to even: 1250 B is "1.2 kB".
      std::array<char, 48> text{};
      std::snprintf(text.data(),
                    text.size(),
                    "%.1f %s",
                    static_cast<double>(bytes) / static_cast<double>(unit.divisor),
                    unit.name);
      return text.data();
    }
  }
  return std::to_string(bytes) + " B";
}

std::string_view storage_category_label(storage::StorageCategory category) {
  switch (category) {
  case storage::StorageCategory::installed_apps:
    return "Installed apps";
  case storage::StorageCategory::app_data:
    return "App data";
  case storage::StorageCategory::cache:
    return "Cache";
  case storage::StorageCategory::synced_files:
    return "Synced files";
  }
  return "Installed apps";
}

std::string storage_operation_text(const StorageOperation& operation) {
  return encode_storage_operation(storage_operation::kind, operation);
}

SyncedStorageAccess synced_storage_at(std::filesystem::path socket) {
  namespace synced = runtime_fs::storage;
  return SyncedStorageAccess{
      [socket]() -> std::expected<synced::SyncedStorageSnapshot, std::string> {
        auto client = synced::StorageClient::connect(socket);
        if (!client) {
          return std::unexpected(client.error().display());
        }
        auto snapshot = client->snapshot();
        return snapshot ? std::expected<synced::SyncedStorageSnapshot, std::string>(std::move(*snapshot))
                        : std::unexpected(snapshot.error().display());
      },
      [socket](std::vector<synced::EvictionSelection> files) -> std::expected<synced::EvictionReport, std::string> {
        auto client = synced::StorageClient::connect(socket);
        if (!client) {
          return std::unexpected(client.error().display());
        }
        auto report = client->evict(files);
        return report ? std::expected<synced::EvictionReport, std::string>(*report)
                      : std::unexpected(report.error().display());
      },
  };
}

StoragePane::StoragePane() : StoragePane(synced_storage_at(runtime_fs::storage::device_socket())) {
}

// The synced storage is read from the first sync on, once the pane's
// workers are in place; the card says it is loading until then.
StoragePane::StoragePane(SyncedStorageAccess given)
    : storage_roots(storage::StorageRoots::discover()), access(std::move(given)),
      synced_message(std::string(loading_synced)) {
  auto local = read_local_storage(storage_roots);
  local_scan = std::move(local.scan);
  cleanup_preview = std::move(local.preview);
}

StoragePane&& StoragePane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

StoragePane&& StoragePane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  changes = operations->running_of<StorageOperation, StorageChangeEnd>(SettingsSection(SettingsSection::storage).id());
  return std::move(*this);
}

void StoragePane::finish_operation(const StorageOperation& operation, OperationResult outcome) const {
  PaneFrame::finish_operation(storage_operation_text(operation), std::move(outcome));
}

std::unique_ptr<kavo_ui::Widget> make_storage_pane(const PaneCells& cells) {
  return kavo_ui::boxed(StoragePane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
