// The pane's sync: a request becomes its button's press, the synced-storage
// snapshot and the ends of the changes are taken, then the presses are
// carried out in a fixed order and the page is passed the document. A change
// starts on a worker handed to the program's records, which answer the
// request with how it ended.

#include "panes/storage/storage_keys.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/storage/storage_tools.hpp"
#include "panes/storage/synced_card.hpp"

#include "actions/state_values.hpp"
#include "section_list/settings_section.hpp"
#include "state/local_state.hpp"

#include <algorithm>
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
  // One report can hold both kinds, so 3 freed and 2 queued files are both named. With both counts
  // at zero the last return is reached and says "from 0 synced files."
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

// Compares variant indexes, so only the kind of operation counts, not its contents. A cleanup or
// an eviction has no row among the tools and gives nullptr, which is how callers tell the tools'
// operations from the rest.
const StorageTool* tool_of(const StorageOperation& operation) {
  for (const auto& tool : storage_tools()) {
    if (tool.operation.index() == operation.index()) {
      return &tool;
    }
  }
  return nullptr;
}

std::string_view press_key(const StorageOperation& operation) {
  if (const auto* tool = tool_of(operation)) {
    return tool->press_key;
  }
  // Whatever has no tool row and is not CleanupCaches becomes a press of Free, so a new kind of
  // operation needs its own case here or a row in storage_tools.
  return std::holds_alternative<CleanupCaches>(operation) ? storage_keys::cleanup : storage_keys::free_synced;
}

// The service's error, or why the step gave no answer; none when it did
// what was asked.
std::optional<std::string> failure_of(const StepEnd<StorageChangeEnd>& end) {
  if (!end) {
    return end.error().reason;
  }
  return end->done ? std::nullopt : std::optional(end->done.error());
}

// How a change is answered: the texts the page shows for it.
HeldOutcome storage_answer(StorageOperation& operation, const StepEnd<StorageChangeEnd>& end) {
  const bool evicts = std::holds_alternative<FreeSyncedFiles>(operation);
  const auto* tool = tool_of(operation);
  // Checked before failure_of, which would also give a reason here: a worker that gave no answer
  // leaves open what was removed, so the text must not begin with "Nothing was removed: ".
  if (!end && evicts) {
    return std::unexpected(std::string(snapshot_ended));
  }
  if (auto failure = failure_of(end)) {
    // An error "disk busy" becomes "Nothing was removed: disk busy" for an eviction, stays "disk
    // busy" for a tool and becomes "Could not clean application caches: disk busy" for a cleanup.
    return std::unexpected(evicts ? std::string(nothing_removed) + *failure
                           : tool ? *failure
                                  : std::string(cleanup_failed) + *failure);
  }
  return std::string(evicts ? reclamation_completed : tool ? tool->opened : caches_cleaned);
}

// Turns a worker's fault into a change that ended with an error, so failure_of reads its text from
// done, not from a step without an end.
StorageChangeEnd change_fault(WorkerFault fault) {
  return StorageChangeEnd{std::unexpected(std::move(fault.text)), std::nullopt};
}

} // namespace

void StoragePane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  StateDocument& working = working_document(document);
  if (seed_pending) {
    seed_pending = false;
    start_synced_snapshot();
  }
  take_request(working);
  // Comes before handle_free_synced, since an arriving snapshot can put back the press of a Free
  // request that waited for it.
  drain_snapshot(working);
  // Takes ended changes out of the list before the handlers ask runs, so a press kept waiting by a
  // change that has just ended can start in this sync.
  show_ended_changes();
  handle_cleanup(working);
  handle_free_synced(working);
  for (const auto& tool : storage_tools()) {
    handle_open_tool(working, tool);
  }
  // A change that could not start has ended already.
  show_ended_changes();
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

// One cleanup at a time: a press while one runs waits for its end.
void StoragePane::handle_cleanup(StateDocument& document) {
  // The order of the two checks matters: while a cleanup runs, the flag is not taken and stays in
  // the document for a later sync.
  if (runs(CleanupCaches{}) || !take_state_flag(document, storage_keys::cleanup)) {
    return;
  }
  if (!cleanup_preview) {
    show_failure(std::string(no_cache));
    finish_operation(CleanupCaches{}, std::unexpected(std::string(no_cache)));
    return;
  }
  // The job gets copies of the preview and the roots, so it does not reach into the pane from its
  // worker.
  start_change(CleanupCaches{}, [preview = *cleanup_preview, roots = storage_roots]() -> StorageChangeEnd {
    // Every item of the preview, also those the page does not list.
    std::vector<std::size_t> indices(preview.items.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    if (auto applied = desktop_policy::storage::apply_cleanup(preview, indices); !applied) {
      return StorageChangeEnd{std::unexpected(applied.error().display()), std::nullopt};
    }
    // The storage is read again on the worker after the cleanup, so the end brings the new scan
    // and preview along. The empty first value means success without an eviction report.
    return StorageChangeEnd{std::nullopt, read_local_storage(roots)};
  });
}

void StoragePane::start_change(const StorageOperation& operation, std::move_only_function<StorageChangeEnd()> job) {
  const OperationId record = answering(storage_operation_text(operation));
  // The held change is kept in changes, where runs finds it until show_ended_changes takes it out.
  // The records are given storage_answer with it, to word the answer to the request.
  changes.push_back(
      operations->hold(record,
                       HeldPlan<StorageOperation, StorageChangeEnd>{
                           std::string(SettingsSection(SettingsSection::storage).id()),
                           operation,
                           {},
                           step_on_worker<StorageChangeEnd>(workers, "kavo-storage-op", std::move(job), change_fault),
                           storage_answer}));
  request_rebuild();
}

bool StoragePane::runs(const StorageOperation& operation) const {
  return std::ranges::any_of(changes,
                             [&](const StorageChange& change) { return change.change().index() == operation.index(); });
}

void StoragePane::show_ended_changes() {
  std::vector<StorageChange> ended;
  std::erase_if(changes, [&](const StorageChange& change) {
    if (change.ended()) {
      ended.push_back(change);
    }
    return change.ended();
  });
  for (const auto& change : ended) {
    show_change_end(change.change(), change.end());
  }
}

void StoragePane::show_change_end(const StorageOperation& operation, const StepEnd<StorageChangeEnd>& end) {
  request_rebuild();
  const auto failure = failure_of(end);
  if (std::holds_alternative<FreeSyncedFiles>(operation)) {
    // Only a successful eviction reads the storage again; after a failure the last snapshot stays.
    // The message is set after this call because start_synced_snapshot can itself write the
    // loading text, which the report must replace.
    if (!failure) {
      start_synced_snapshot();
    }
    synced_message = !end      ? std::string(eviction_ended)
                     : failure ? std::string(nothing_removed) + *failure
                               : report_text(end->done->value_or(runtime_fs::storage::EvictionReport{}));
    return;
  }
  if (const auto* tool = tool_of(operation)) {
    (void)tools->record(failure ? std::expected<void, std::string>(std::unexpected(*failure))
                                : std::expected<void, std::string>(),
                        tool->opened,
                        tool->not_opened);
    return;
  }
  if (failure) {
    show_failure(std::string(cleanup_failed) + *failure);
    return;
  }
  if (end->local) {
    local_scan = end->local->scan;
    cleanup_preview = end->local->preview;
  }
  // A cleanup that worked clears the line an earlier failure left.
  show_failure(std::nullopt);
}

void StoragePane::start_synced_snapshot() {
  auto [sender, receiver] = channel::make_channel<SnapshotMessage>();
  // Replaces a receiver that is still waiting, so the answer of an earlier snapshot is no longer
  // read and the newest one counts.
  snapshot_receiver.emplace(std::move(receiver));
  if (!synced) {
    synced_message = std::string(loading_synced);
  }
  // A fault arrives as an error message, which drain_snapshot words as the service being
  // unavailable; a worker that goes away without a message is worded as having ended unexpectedly.
  auto fault = [](WorkerFault fault) -> SnapshotMessage { return std::unexpected(std::move(fault.text)); };
  workers.start("kavo-synced-snapshot", std::move(sender), access.snapshot, fault);
}

void StoragePane::drain_snapshot(StateDocument& document) {
  if (!snapshot_receiver) {
    return;
  }
  auto received = snapshot_receiver->try_recv();
  // An empty channel means the worker has not answered yet; any other receive error is taken as
  // the end of the snapshot without an answer.
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  // Dropping the receiver marks the reading as over: view and handle_free_synced take a present
  // receiver for a running snapshot.
  snapshot_receiver.reset();
  request_rebuild();
  if (!received || !*received) {
    synced.reset();
    synced_message = received ? std::string(snapshot_unavailable) + received->error() : std::string(snapshot_ended);
    // A Free request that waited for this snapshot is answered as refused, as there are no figures
    // to choose files from.
    if (std::exchange(free_waits_for_snapshot, false)) {
      finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(no_synced_files)));
    }
    return;
  }
  synced = std::move(**received);
  listed_synced = listed_synced_files(listed_synced, *synced);
  // Only the loading text is cleared; the report of the eviction that caused this snapshot has to
  // stay on the card.
  if (synced_message == loading_synced) {
    synced_message.reset();
  }
  if (std::exchange(free_waits_for_snapshot, false)) {
    // The request kept for this snapshot is carried out now.
    put_state(document, storage_keys::free_synced, true);
  }
}

void StoragePane::handle_free_synced(StateDocument& document) {
  if (!take_state_flag(document, storage_keys::free_synced)) {
    return;
  }
  // While there are no figures but a snapshot is on its way, the request is held in a flag without
  // an answer; drain_snapshot later presses Free again or answers it.
  if (!synced && snapshot_receiver && !is_evicting()) {
    free_waits_for_snapshot = true;
    return;
  }
  // Unlike a cleanup, a press during an eviction is refused and not kept, as its flag has already
  // been taken.
  if (is_evicting() || !synced) {
    finish_operation(FreeSyncedFiles{}, std::unexpected(std::string(no_synced_files)));
    return;
  }
  std::vector<runtime_fs::storage::EvictionSelection> selections;
  for (const auto& file : synced->files) {
    if (file.reclaimable_bytes != 0) {
      selections.push_back(runtime_fs::storage::EvictionSelection::from(file));
    }
  }
  // The job is mutable so that it can move its selections into evict, which makes it good for one
  // run.
  start_change(FreeSyncedFiles{}, [evict = access.evict, selections = std::move(selections)]() mutable {
    auto report = evict(std::move(selections));
    if (!report) {
      return StorageChangeEnd{std::unexpected(std::move(report.error())), std::nullopt};
    }
    return StorageChangeEnd{std::optional(*report), std::nullopt};
  });
}

// One opening of a tool at a time: a request while one runs waits for it.
void StoragePane::handle_open_tool(StateDocument& document, const StorageTool& tool) {
  if (runs(tool.operation) || !take_state_flag(document, tool.press_key)) {
    return;
  }
  start_change(tool.operation, [intent = tool.intent]() -> StorageChangeEnd {
    if (auto opened = os_actions::tool_intent::open_tool(intent); !opened) {
      return StorageChangeEnd{std::unexpected(std::move(opened.error())), std::nullopt};
    }
    return StorageChangeEnd{std::nullopt, std::nullopt};
  });
}

void StoragePane::show_failure(std::optional<std::string> line) {
  if (line != status_line) {
    status_line = std::move(line);
    request_rebuild();
  }
}

} // namespace settings::panes
