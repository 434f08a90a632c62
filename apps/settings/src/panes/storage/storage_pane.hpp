#pragma once
// The Storage pane: how the device's storage is used, how much synced-file
// storage it holds and can free, which application cache items a cleanup
// removes, and the Disks and Backups tools. Its buttons and
// the storage operations of the application take one road: a request becomes
// the press its button would make. Each change runs on a worker, handed to
// the program's records as it starts: they answer the request whatever
// becomes of the page, and a new page shows the change to its end.

#include "cells/settings_cells.hpp"
#include "operations/storage_operation.hpp"
#include "panes/frame/deed_report.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/storage/storage_tools.hpp"

#include <channel/channel.hpp>
#include <desktop_policy/storage.hpp>
#include <kavo_ui/state_document.hpp>
#include <os_actions/tool_intent.hpp>
#include <runtime_fs/storage.hpp>
#include <widget/widget.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// How the pane reaches the synced-storage service; each call runs on a
// worker and opens its own connection. An error is its display text.
struct SyncedStorageAccess {
  std::function<std::expected<runtime_fs::storage::SyncedStorageSnapshot, std::string>()> snapshot;
  std::function<std::expected<runtime_fs::storage::EvictionReport, std::string>(
      std::vector<runtime_fs::storage::EvictionSelection>)>
      evict;
};

// The service at `socket`.
SyncedStorageAccess synced_storage_at(std::filesystem::path socket);

// "999 B", "1.2 kB", "1.5 MB", "5000.0 GB": decimal units, one digit after
// the point, an exact tie rounded to the even digit.
std::string format_storage_size(std::uint64_t bytes);

// "Installed apps", "App data", "Cache", "Synced files".
std::string_view storage_category_label(desktop_policy::storage::StorageCategory category);

// The canonical text of a storage operation.
std::string storage_operation_text(const StorageOperation& operation);

// The device's storage as the page shows it: the scan and the cleanup
// preview (none when it cannot be read: no cleanup is offered).
struct LocalStorage {
  desktop_policy::storage::StorageSnapshot scan;
  std::optional<desktop_policy::storage::CleanupPreview> preview;
};
LocalStorage read_local_storage(const desktop_policy::storage::StorageRoots& roots);

// How a storage change ended: done, with an eviction's report, or the
// service's error; after a cleanup, the storage read again.
struct StorageChangeEnd {
  std::expected<std::optional<runtime_fs::storage::EvictionReport>, std::string> done;
  std::optional<LocalStorage> local;
};

class StoragePane final : public PaneFrame {
public:
  // Scans the device's storage and previews its cache cleanup; the synced
  // storage is read from the device's service, or through `access`.
  StoragePane();
  explicit StoragePane(SyncedStorageAccess access);

  StoragePane&& with_requests(DeviceLocalRequestCell cell) &&;
  StoragePane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "StoragePane"; }

  // Ends the request the pane took when it is exactly this operation and
  // nothing was started for it; otherwise the message is dropped.
  using PaneFrame::finish_operation;
  void finish_operation(const StorageOperation& operation, OperationResult outcome) const;

  static constexpr std::string_view loading_synced = "Loading synced storage…";

  // The test seam: what the page shows.
  const desktop_policy::storage::StorageSnapshot& scan() const { return local_scan; }
  const std::optional<desktop_policy::storage::CleanupPreview>& preview() const { return cleanup_preview; }

private:
  using SnapshotMessage = std::expected<runtime_fs::storage::SyncedStorageSnapshot, std::string>;
  using StorageChange = HeldHandle<StorageOperation, StorageChangeEnd>;

  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Starts a snapshot worker; a snapshot still on its way is dropped.
  void start_synced_snapshot();
  void drain_snapshot(kavo_ui::StateDocument& document);
  // Hands a change over to the program's records for the request of its
  // text, if one waits, and keeps it to show.
  void start_change(const StorageOperation& operation, std::move_only_function<StorageChangeEnd()> job);
  // Whether a change of the operation's kind runs.
  bool runs(const StorageOperation& operation) const;
  bool is_evicting() const { return runs(storage_operation::FreeSyncedFiles{}); }
  // The changes that ended: what each shows.
  void show_ended_changes();
  void show_change_end(const StorageOperation& operation, const StepEnd<StorageChangeEnd>& end);

  void take_request(kavo_ui::StateDocument& document);
  void handle_cleanup(kavo_ui::StateDocument& document);
  void handle_free_synced(kavo_ui::StateDocument& document);
  // A request to open the tool, pressed into the document by take_request.
  void handle_open_tool(kavo_ui::StateDocument& document, const StorageTool& tool);
  // The page's line under its last card: why the last cleanup failed,
  // whether a click or a request asked for it; none once one succeeded.
  void show_failure(std::optional<std::string> line);

  desktop_policy::storage::StorageRoots storage_roots;
  desktop_policy::storage::StorageSnapshot local_scan;
  std::optional<desktop_policy::storage::CleanupPreview> cleanup_preview;
  SyncedStorageAccess access;
  std::optional<channel::Receiver<SnapshotMessage>> snapshot_receiver;
  // The running changes, this page's and those the page before it left;
  // one of each kind at a time.
  std::vector<StorageChange> changes;
  // The last snapshot received.
  std::optional<runtime_fs::storage::SyncedStorageSnapshot> synced;
  // The files the synced card lists: a row, once shown, stays while the
  // page does, so freeing them moves nothing below.
  std::vector<runtime_fs::storage::SyncedFileState> listed_synced;
  // The synced-storage card's message: loading, a failure, an eviction's report.
  std::optional<std::string> synced_message;
  // A free request that came before the first snapshot: carried out once it
  // arrives, failed if it cannot be read.
  bool free_waits_for_snapshot = false;
  // How opening a tool went last, by a click or a request; the tools' card
  // shows why one could not be opened.
  SharedDeedReport tools = std::make_shared<DeedReport>();
};

} // namespace settings::panes
