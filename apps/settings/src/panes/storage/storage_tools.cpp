/*
 * Holds the table of tools the page can open and opens one of them, recording the outcome in the
 * caller's report before handing the opener's result back.
 */
#include "panes/storage/storage_tools.hpp"

#include "panes/storage/storage_keys.hpp"

namespace settings::panes {

const std::vector<StorageTool>& storage_tools() {
  // Built once and kept for the whole run, so pointers and references to its rows, as tool_of
  // returns and the page's buttons hold, stay valid.
  static const std::vector<StorageTool> tools = {
      {"Disks",
       "Partitions, formatting, drive health, and removable media",
       storage_keys::disks_button,
       "Open Disks",
       storage_keys::open_disks,
       storage_operation::OpenDisks{},
       os_actions::tool_intent::disks(),
       "Opened Disks.",
       "Could not open Disks: "},
      {"Backups",
       "Backup history, schedules, retention, and restore",
       storage_keys::backups_button,
       "Open Backups",
       storage_keys::open_backups,
       storage_operation::OpenBackups{},
       os_actions::tool_intent::backups(),
       "Opened Backups.",
       "Could not open Backups: "},
  };
  return tools;
}

std::expected<void, std::string> open_storage_tool(const StorageTool& tool, DeedReport& report) {
  auto opened = os_actions::tool_intent::open_tool(tool.intent);
  (void)report.record(opened, tool.opened, tool.not_opened);
  return opened;
}

} // namespace settings::panes
