#pragma once
// The Storage pane: how the device's storage is used, which application cache
// items a cleanup removes, and the Disks and Backups tools. Its buttons and
// the storage operations of the application take one road: a request becomes
// the press its button would make, and the outcome is published only while
// that exact operation runs.

#include "cells/settings_cells.hpp"
#include "operations/storage_operation.hpp"
#include "panes/frame/pane_frame.hpp"

#include <desktop_policy/storage.hpp>
#include <kavo_ui/state_document.hpp>
#include <os_actions/tool_intent.hpp>
#include <widget/widget.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// "999 B", "1.2 kB", "1.5 MB", "5000.0 GB": decimal units, one digit after
// the point, an exact tie rounded to the even digit.
std::string format_storage_size(std::uint64_t bytes);

// "Installed apps", "App data", "Cache", "Synced files".
std::string_view storage_category_label(desktop_policy::storage::StorageCategory category);

// The canonical text of a storage operation.
std::string storage_operation_text(const StorageOperation& operation);

class StoragePane final : public PaneFrame {
public:
  // Scans the device's storage and previews its cache cleanup.
  StoragePane();

  StoragePane&& with_requests(DeviceLocalRequestCell cell) &&;
  StoragePane&& with_status(OperationStatusCell cell) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "StoragePane"; }

  // Publishes the outcome while exactly this operation runs; otherwise the
  // message is dropped.
  using PaneFrame::finish_operation;
  void finish_operation(const StorageOperation& operation, OperationResult outcome) const;

  // The test seam: what the page shows.
  const desktop_policy::storage::StorageSnapshot& scan() const { return local_scan; }
  const std::optional<desktop_policy::storage::CleanupPreview>& preview() const { return cleanup_preview; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  void take_request(kavo_ui::StateDocument& document);
  void handle_cleanup(kavo_ui::StateDocument& document);
  void handle_free_synced(kavo_ui::StateDocument& document);
  void handle_open_tool(kavo_ui::StateDocument& document,
                        std::string_view key,
                        const StorageOperation& operation,
                        const os_actions::tool_intent::ToolIntent& intent,
                        std::string_view opened);
  void refresh_local();

  desktop_policy::storage::StorageRoots storage_roots;
  desktop_policy::storage::StorageSnapshot local_scan;
  std::optional<desktop_policy::storage::CleanupPreview> cleanup_preview;
  // The synced-storage card's message; none until the synced storage is read.
  std::optional<std::string> synced_message;
};

} // namespace settings::panes
