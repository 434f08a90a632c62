/*
 * Supplies the Storage section's rows: cleaning caches, freeing synced files and opening outside
 * tools. Each row holds one service call and pairs the answer with a look at the system state, so
 * a claimed success must also show as a change there and a failure as its absence. Failures are
 * brought about through .device, either as a fault keyed by the held call's name or as a changed
 * condition.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> storage_rows() {
  const std::string storage = "settings.section:storage";
  // The same request is expected to end differently by device state. A cleanup that succeeds
  // leaves the cache items an empty array, while one refused with EACCES still has item 0 at
  // 318700000 bytes. Freeing synced files brings both roots to 0 reclaimable bytes, but with the
  // sync service offline root 0 keeps its 1946000000. Paths such as /synced/roots/0 pick entries
  // by position, so they depend on the order of the device's data.
  return {
      {.name = "the application caches cleaned while another section shows",
       .section = SettingsSection::storage,
       .asked = {storage, "cleanup-caches"},
       .held = {"storage.apply_cleanup"},
       .answer = "succeeded: Application caches cleaned.",
       .system = {{"/storage/cache/items", Json::array()}}},
      {.name = "a cache cleanup refused while the page is built anew",
       .section = SettingsSection::storage,
       .asked = {storage, "cleanup-caches"},
       .held = {"storage.apply_cleanup"},
       .page = PageGoes::rebuilt,
       .device = {{"faults", {{"storage.apply_cleanup", "EACCES"}}}},
       .answer = "failed: Could not clean application caches: …",
       .system = {{"/storage/cache/items/0/bytes", 318700000}}},
      {.name = "downloaded synced files freed while the section is opened again",
       .section = SettingsSection::storage,
       .asked = {storage, "free-synced-files"},
       .held = {"synced.evict"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: Synced-file reclamation completed.",
       .system = {{"/synced/roots/0/reclaimable_bytes", 0}, {"/synced/roots/1/reclaimable_bytes", 0}}},
      {.name = "synced files that cannot be freed offline while another section shows",
       .section = SettingsSection::storage,
       .asked = {storage, "free-synced-files"},
       .held = {"synced.evict"},
       .device = {{"synced", {{"online", false}}}},
       .answer = "failed: Nothing was removed: the sync storage service is offline, so no remote copy can be "
                 "verified",
       .system = {{"/synced/roots/0/reclaimable_bytes", 1946000000}}},
      {.name = "Disks opened while another section shows",
       .section = SettingsSection::storage,
       .asked = {storage, "open-disks"},
       .held = {"tools.open_tool"},
       .answer = "succeeded: Opened Disks.",
       .system = {{"/tools/intents/0/kind", 5}}},
      {.name = "Backups that cannot be opened while the section is opened again",
       .section = SettingsSection::storage,
       .asked = {storage, "open-backups"},
       .held = {"tools.open_tool"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"tools.open_tool", "no backup tool is installed"}}}},
       .answer = "failed: no backup tool is installed",
       .system = {{"/tools/intents", nullptr}}},
  };
}

} // namespace settings::operation_kinds
