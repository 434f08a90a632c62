// The pane's sync: a request becomes its button's press, the synced-storage
// workers' answers are taken, then the presses are carried out in a fixed
// order and the page is passed the document.

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/storage/storage_tools.hpp"
#include "panes/storage/synced_card.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::StateDocument;
using namespace storage_operation;

constexpr std::string_view caches_cleaned = "Application caches cleaned.";
constexpr std::string_view no_cache = "No reclaimable application cache is available.";
constexpr std::string_view cleanup_failed = "Could not clean application caches: ";
constexpr std::string_view no_synced_files = "No reclaimable synced files are available.";
constexpr std::string_view snapshot_ended = "Sync storage service ended unexpectedly.";
constexpr std::string_view snapshot_unavailable = "Sync storage service unavailable: ";
constexpr std::string_view eviction_ended = "The sync storage request ended unexpectedly; nothing was assumed removed.";
constexpr std::string_view nothing_removed = "Nothing was removed: ";
constexpr std::string_view reclamation_completed = "Synced-file reclamation completed.";

// What the card says of an eviction's report.
std::string report_text(const runtime_fs::storage::EvictionReport& report) {
  if (report.queued_files != 0 && report.freed_files != 0) {
    return "Freed " + format_storage_size(report.freed_bytes) + " from " + std::to_string(report.freed_files) +
           " synced file(s); " + std::to_string(report.queued_files) +
           " more queued for verified background reclamation.";
  }
  if (report.queued_files != 0) {
    return std::to_string(report.queued_files) +
           " synced file(s) queued for verified background reclamation; nothing is counted as free until GC "
           "confirms it.";
  }
  return "Freed " + format_storage_size(report.freed_bytes) + " from " + std::to_string(report.freed_files) +
         " synced files.";
}

std::string_view press_key(const StorageOperation& operation) {
  for (const auto& tool : storage_tools()) {
    if (tool.operation.index() == operation.index()) {
      return tool.press_key;
    }
  }
  return std::holds_alternative<CleanupCaches>(operation) ? storage_keys::cleanup : storage_keys::free_synced;
}

} // namespace

void StoragePane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  StateDocument& working = working_document(document);
  if (seed_pending) {
    seed_pending = false;
    start_synced_snapshot();
  }
  take_request(working);
  drain_snapshot(working);
  drain_eviction();
  handle_cleanup(working);
  handle_free_synced(working);
  for (const auto& tool : storage_tools()) {
    handle_open_tool(working, tool);
  }
  // A tool opened by a click or a request may have changed the tools' line.
  if (tools->take_changed()) {
    request_rebuild();
  }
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
    show_failure(std::string(no_cache));
    finish_operation(CleanupCaches{}, std::unexpected(std::string(no_cache)));
    return;
  }
  // Every item of the preview, also those the page does not list.
  std::vector<std::size_t> indices(cleanup_preview->items.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  auto applied = desktop_policy::storage::apply_cleanup(*cleanup_preview, indices);
  if (!applied) {
    const std::string failure = std::string(cleanup_failed) + applied.error().display();
    show_failure(failure);
    finish_operation(CleanupCaches{}, std::unexpected(failure));
    return;
  }
  refresh_local();
  show_failure(std::nullopt);
  finish_operation(CleanupCaches{}, std::string(caches_cleaned));
}

void StoragePane::start_synced_snapshot() {
  auto [sender, receiver] = channel::make_channel<SnapshotMessage>();
  snapshot_receiver.emplace(std::move(receiver));
  if (!synced) {
    synced_message = std::string(loading_synced);
  }
  auto fault = [](WorkerFault fault) -> SnapshotMessage { return std::unexpected(std::move(fault.text)); };
  workers.start("kavo-synced-snapshot", std::move(sender), access.snapshot, fault);
}

void StoragePane::drain_snapshot(StateDocument& document) {
  if (!snapshot_receiver) {
    return;
  }
  auto received = snapshot_receiver->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  snapshot_receiver.reset();
  request_rebuild();
  if (!received || !*received) {
    synced.reset();
    synced_message = received ? std::string(snapshot_unavailable) + received->error() : std::string(snapshot_ended);
    if (std::exchange(free_waits_for_snapshot, false)) {
      finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(no_synced_files)));
    }
    return;
  }
  synced = std::move(**received);
  listed_synced = listed_synced_files(listed_synced, *synced);
  if (synced_message == loading_synced) {
    synced_message.reset();
  }
  if (std::exchange(free_waits_for_snapshot, false)) {
    // The request kept for this snapshot is carried out now.
    put_state(document, storage_keys::free_synced, true);
  }
}

void StoragePane::drain_eviction() {
  if (!evict_receiver) {
    return;
  }
  auto received = evict_receiver->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  evict_receiver.reset();
  evicting = false;
  request_rebuild();
  if (!received) {
    synced_message = std::string(eviction_ended);
    finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(snapshot_ended)));
    return;
  }
  if (!*received) {
    synced_message = std::string(nothing_removed) + received->error();
    finish_operation(FreeSyncedFiles{}, std::unexpected(*synced_message));
    return;
  }
  start_synced_snapshot();
  synced_message = report_text(**received);
  finish_operation(FreeSyncedFiles{}, std::string(reclamation_completed));
}

void StoragePane::handle_free_synced(StateDocument& document) {
  if (!take_state_flag(document, storage_keys::free_synced)) {
    return;
  }
  if (!synced && snapshot_receiver && !evicting) {
    free_waits_for_snapshot = true;
    return;
  }
  if (evicting || !synced) {
    finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(no_synced_files)));
    return;
  }
  std::vector<runtime_fs::storage::EvictionSelection> selections;
  for (const auto& file : synced->files) {
    if (file.reclaimable_bytes != 0) {
      selections.push_back(runtime_fs::storage::EvictionSelection::from(file));
    }
  }
  auto [sender, receiver] = channel::make_channel<EvictMessage>();
  evict_receiver.emplace(std::move(receiver));
  evicting = true;
  request_rebuild();
  auto job = [evict = access.evict, selections = std::move(selections)]() mutable {
    return evict(std::move(selections));
  };
  auto fault = [](WorkerFault fault) -> EvictMessage { return std::unexpected(std::move(fault.text)); };
  workers.start("kavo-synced-evict", std::move(sender), std::move(job), fault);
}

void StoragePane::handle_open_tool(StateDocument& document, const StorageTool& tool) {
  if (!take_state_flag(document, tool.press_key)) {
    return;
  }
  auto result = open_storage_tool(tool, *tools);
  // The operation's own failure is the opener's error as it stands.
  finish_operation(tool.operation,
                   result ? OperationResult(std::string(tool.opened))
                          : OperationResult(std::unexpected(result.error())));
}

void StoragePane::show_failure(std::optional<std::string> line) {
  if (line != status_line) {
    status_line = std::move(line);
    request_rebuild();
  }
}

} // namespace settings::panes
