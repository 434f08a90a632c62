/*
 * Turns a static table of four rows into the Storage section node. storage_section walks the rows
 * in order and adds an action for each one that yields a spec; the row's operation is already
 * inside that spec, so the caller supplies no parameters. The table is built on the first call and
 * shared by later ones.
 */
#include "section_nodes/storage_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

struct StorageAction {
  std::string_view id;
  std::string_view label;
  StorageOperation operation;
  bool destructive;
};

const std::array<StorageAction, 4>& storage_actions() {
  static const std::array<StorageAction, 4> actions = {{
      {"cleanup-caches", "Clean application caches", storage_operation::CleanupCaches{}, true},
      {"free-synced-files", "Free downloaded synced files", storage_operation::FreeSyncedFiles{}, true},
      {"open-disks", "Open Disks", storage_operation::OpenDisks{}, false},
      {"open-backups", "Open Backups", storage_operation::OpenBackups{}, false},
  }};
  return actions;
}

} // namespace

Resource storage_section() {
  const SettingsSection section = SettingsSection::storage;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  for (const auto& action : storage_actions()) {
    auto spec = fixed_operation_spec(
        action.id, std::string(action.label), kavo_actions::mode_effect, storage_operation::kind, action.operation);
    // A row whose operation gives no spec is left out, and the loop goes on with the rest.
    if (!spec) {
      continue;
    }
    auto built = ActionSpec::with_contract(std::move(*spec), contract_tags({"device-local", "storage"}));
    // The destructive mark goes on after the contract: the two freeing rows get it, the two "open"
    // rows do not.
    node = Resource::with_action(std::move(node),
                                 action.destructive ? ActionSpec::destructive(std::move(built)) : std::move(built));
  }
  return node;
}

} // namespace settings
