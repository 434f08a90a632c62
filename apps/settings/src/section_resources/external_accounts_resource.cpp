/*
 * Builds the external accounts node: four add actions on the section itself and one child node per
 * account with the actions for that account. Static and per-account tables are both reduced to
 * AccountAction records, which with_action encodes and attaches one at a time.
 * external_account_binding takes the same route for a single action on a childless node, so a
 * bound button and the published action go through the same encoding.
 */
#include "section_resources/external_accounts_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_resources/section_nodes.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

struct AddAction {
  // The text carried inside the Add operation; the id is only the name under which the action is
  // published.
  std::string_view kind;
  std::string_view id;
  std::string_view label;
};

constexpr std::array<AddAction, 4> add_actions = {{
    {"mail", "add-mail", "Add email account"},
    {"caldav", "add-caldav", "Add calendar account"},
    {"webdav", "add-webdav", "Add WebDAV account"},
    {"nextcloud", "add-nextcloud", "Add Nextcloud account"},
}};

struct AccountAction {
  std::string_view id;
  std::string_view label;
  // The add, open, edit and sign-in actions use mode_no_effect, while test and remove use
  // mode_effect.
  std::uint8_t mode;
  AccountOperation operation;
  bool destructive;
};

// Only the wording depends on the account type: "email" accounts read "Check server reachability"
// and others "Verify sign-in", but both run the same Test operation.
std::string_view test_label(const accounts::Account& account) {
  return account.type_id == "email" ? "Check server reachability" : "Verify sign-in";
}

std::vector<AccountAction> account_actions(const accounts::Account& account) {
  const auto& id = account.id;
  return {
      {"open", "Open account", kavo_actions::mode_no_effect, account_operation::Open{id}, false},
      {"edit", "Edit account details", kavo_actions::mode_no_effect, account_operation::Edit{id}, false},
      {"reauthenticate", "Sign in again", kavo_actions::mode_no_effect, account_operation::Reauthenticate{id}, false},
      {"test", test_label(account), kavo_actions::mode_effect, account_operation::Test{id}, false},
      {"remove", "Remove from this device", kavo_actions::mode_effect, account_operation::Remove{id}, true},
  };
}

Resource with_action(Resource node, const AccountAction& action) {
  auto spec = account_operation_spec(action.id, std::string(action.label), action.mode, action.operation);
  // When no spec comes back the node is returned unchanged, so one action that cannot be made does
  // not cost the node its others.
  if (!spec) {
    return node;
  }
  // The destructive marking wraps the finished spec, so it applies whatever the operation is; in
  // the account table only "remove" sets it.
  return Resource::with_action(std::move(node), action.destructive ? ActionSpec::destructive(std::move(*spec)) : *spec);
}

Resource account_node(const accounts::Account& account) {
  // An account with an empty display name is titled with its id, so its node still has something
  // to tell it apart.
  const std::string& title = account.display_name.empty() ? account.id : account.display_name;
  auto node = new_resource_owned(external_account_node_id(account.id), external_account_resource_type, title);
  for (const auto& action : account_actions(account)) {
    node = with_action(std::move(node), action);
  }
  return node;
}

} // namespace

std::string external_account_node_id(std::string_view account_id) {
  return std::string(external_account_id_prefix) + std::string(account_id);
}

Resource external_accounts_section(const std::vector<accounts::Account>& accounts) {
  const SettingsSection section = SettingsSection::external_accounts;
  auto node = new_resource_owned_id(section_resource_id(section), section_node_type(section), section.title());
  // The add actions belong to the section node because no account exists yet for them to hang on.
  for (const auto& add : add_actions) {
    node = with_action(
        std::move(node),
        {add.id, add.label, kavo_actions::mode_no_effect, account_operation::Add{std::string(add.kind)}, false});
  }
  // Only the accounts that first_entries yields get a child node.
  for (const auto& account : first_entries(accounts)) {
    node = Resource::with_child(std::move(node), account_node(account));
  }
  return node;
}

std::optional<kavo_actions::ActionBinding<void>> external_account_binding(std::string_view node_id,
                                                                          std::string_view title,
                                                                          std::string_view action_id,
                                                                          std::string label,
                                                                          std::uint8_t mode,
                                                                          const AccountOperation& operation,
                                                                          bool destructive) {
  auto node = new_resource_owned(std::string(node_id), external_account_resource_type, std::string(title));
  // The record's label is a view into the by-value parameter label. That is sound because
  // with_action copies it into a new string before this function returns.
  node = with_action(std::move(node), {action_id, label, mode, operation, destructive});
  // If the spec could not be made, the node reaches this lookup without any action.
  return kavo_actions::ActionBinding<void>::unit_for(node, action_id);
}

} // namespace settings
