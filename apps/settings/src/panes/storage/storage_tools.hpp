#pragma once
// The Disks and Backups tools of the Storage page: the button of each, the
// intent it opens, and what opening it says. A click and a storage
// operation open a tool the same way, and both leave the line beside the
// tools when it could not be opened.

#include "operations/storage_operation.hpp"
#include "panes/frame/deed_report.hpp"

#include <os_actions/tool_intent.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

struct StorageTool {
  // The row's name and what the tool is for.
  std::string_view name;
  std::string_view description;
  std::string_view button_id;
  std::string_view label;
  // The press an operation's request makes in the pane's document.
  std::string_view press_key;
  StorageOperation operation;
  os_actions::tool_intent::ToolIntent intent;
  // What the outcome says when the tool opened, and what the line says
  // before the opener's error when it did not.
  std::string_view opened;
  std::string_view not_opened;
};

// Disks, then Backups.
const std::vector<StorageTool>& storage_tools();

// Opens the tool and records in `report` how that went, for the line beside
// the tools; the opener's own result.
std::expected<void, std::string> open_storage_tool(const StorageTool& tool, DeedReport& report);

} // namespace settings::panes
