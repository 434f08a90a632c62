// The pane's sync: a request becomes its button's press, then the presses are
// carried out in a fixed order and the page is passed the document.

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <numeric>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::StateDocument;
using namespace storage_operation;

constexpr std::string_view caches_cleaned = "Application caches cleaned.";
constexpr std::string_view no_cache = "No reclaimable application cache is available.";
constexpr std::string_view cleanup_failed = "Could not clean application caches: ";
constexpr std::string_view no_synced_files = "No reclaimable synced files are available.";
constexpr std::string_view opened_disks = "Opened Disks.";
constexpr std::string_view opened_backups = "Opened Backups.";

std::string_view press_key(const StorageOperation& operation) {
  return std::visit(
      [](const auto& variant) -> std::string_view {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, CleanupCaches>) {
          return storage_keys::cleanup;
        } else if constexpr (std::is_same_v<T, FreeSyncedFiles>) {
          return storage_keys::free_synced;
        } else if constexpr (std::is_same_v<T, OpenDisks>) {
          return storage_keys::open_disks;
        } else {
          return storage_keys::open_backups;
        }
      },
      operation);
}

} // namespace

void StoragePane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  StateDocument& working = working_document(document);
  take_request(working);
  handle_cleanup(working);
  handle_free_synced(working);
  handle_open_tool(working, storage_keys::open_disks, OpenDisks{}, os_actions::tool_intent::disks(), opened_disks);
  handle_open_tool(
      working, storage_keys::open_backups, OpenBackups{}, os_actions::tool_intent::backups(), opened_backups);
  sync_content(working, context);
}

// The request is carried out in this same sync, as if its button had been
// pressed.
void StoragePane::take_request(StateDocument& document) {
  if (auto request = take_request_of<StorageOperation>()) {
    put_state(document, press_key(*request), true);
  }
}

void StoragePane::handle_cleanup(StateDocument& document) {
  if (!take_state_flag(document, storage_keys::cleanup)) {
    return;
  }
  if (!cleanup_preview) {
    finish_operation(CleanupCaches{}, std::unexpected(std::string(no_cache)));
    return;
  }
  // Every item of the preview, also those the page does not list.
  std::vector<std::size_t> indices(cleanup_preview->items.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  auto applied = desktop_policy::storage::apply_cleanup(*cleanup_preview, indices);
  if (!applied) {
    finish_operation(CleanupCaches{}, std::unexpected(std::string(cleanup_failed) + applied.error().display()));
    return;
  }
  refresh_local();
  finish_operation(CleanupCaches{}, std::string(caches_cleaned));
}

// Synced files can be freed only once the synced storage has been read, which
// this pane does not do yet.
void StoragePane::handle_free_synced(StateDocument& document) {
  if (take_state_flag(document, storage_keys::free_synced)) {
    finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(no_synced_files)));
  }
}

void StoragePane::handle_open_tool(StateDocument& document,
                                   std::string_view key,
                                   const StorageOperation& operation,
                                   const os_actions::tool_intent::ToolIntent& intent,
                                   std::string_view opened) {
  if (!take_state_flag(document, key)) {
    return;
  }
  auto result = os_actions::tool_intent::open_tool(intent);
  finish_operation(operation,
                   result ? OperationResult(std::string(opened)) : OperationResult(std::unexpected(result.error())));
}

} // namespace settings::panes
