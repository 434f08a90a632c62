/*
 * Builds the section for external accounts: the actions that add an account sit on the section
 * itself, and each listed account becomes a child node with its own actions. Every action is first
 * described as an AccountAction row and then attached by with_action, whether it belongs to the
 * full tree or to the one-action node behind a binding. Labels come from one lookup over the
 * tables.
 */
#include "section_nodes/external_accounts_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_nodes/section_nodes.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

// The kind travels inside the operation, while the id names the action: the first row publishes
// "add-mail", which carries Add with "mail".
struct AddAction {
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

// Id and label are views, so the text behind them must outlive the row. Here they point at
// literals or at arguments of the running call.
struct AccountAction {
  std::string_view id;
  std::string_view label;
  std::uint8_t mode;
  AccountOperation operation;
  bool destructive;
};

struct ActionLabel {
  std::string_view id;
  std::string_view label;
};

// "test" has no row because its label depends on the account; external_account_action_label
// handles it.
constexpr std::array<ActionLabel, 4> account_action_labels = {{
    {"open", "Open account"},
    {"edit", "Edit account details"},
    {"reauthenticate", "Sign in again"},
    {"remove", "Remove from this device"},
}};

// Any type id other than "email" counts as signing in, an empty one included. This affects only
// the wording of the "test" action.
bool account_signs_in(const accounts::Account& account) {
  return account.type_id != "email";
}

// The operations carry the account id, so each action stays tied to its account. Test and remove
// are marked as having an effect, and only remove is destructive.
std::vector<AccountAction> account_actions(const accounts::Account& account) {
  const auto& id = account.id;
  const bool sign_in = account_signs_in(account);
  auto label = [sign_in](std::string_view action_id) { return external_account_action_label(action_id, sign_in); };
  return {
      {"open", label("open"), kavo_actions::mode_no_effect, account_operation::Open{id}, false},
      {"edit", label("edit"), kavo_actions::mode_no_effect, account_operation::Edit{id}, false},
      {"reauthenticate",
       label("reauthenticate"),
       kavo_actions::mode_no_effect,
       account_operation::Reauthenticate{id},
       false},
      {"test", label("test"), kavo_actions::mode_effect, account_operation::Test{id}, false},
      {"remove", label("remove"), kavo_actions::mode_effect, account_operation::Remove{id}, true},
  };
}

Resource with_action(Resource node, const AccountAction& action) {
  auto spec = account_operation_spec(action.id, std::string(action.label), action.mode, action.operation);
  // If no spec can be made, the node comes back unchanged and simply lacks this action.
  if (!spec) {
    return node;
  }
  return Resource::with_action(std::move(node), action.destructive ? ActionSpec::destructive(std::move(*spec)) : *spec);
}

Resource account_node(const accounts::Account& account) {
  auto node = new_resource_owned(external_account_node_id(account.id),
                                 external_account_resource_type,
                                 external_account_title(account.id, account.display_name));
  for (const auto& action : account_actions(account)) {
    node = with_action(std::move(node), action);
  }
  return node;
}

} // namespace

std::string external_account_title(std::string_view account_id, std::string_view display_name) {
  return std::string(display_name.empty() ? account_id : display_name);
}

// The account table is searched before the add table, and an unknown id gives an empty view. All
// results point at static text, so they may be kept.
std::string_view external_account_action_label(std::string_view action_id, bool signs_in) {
  if (action_id == "test") {
    return signs_in ? "Verify sign-in" : "Check server reachability";
  }
  for (const auto& known : account_action_labels) {
    if (known.id == action_id) {
      return known.label;
    }
  }
  for (const auto& add : add_actions) {
    if (add.id == action_id) {
      return add.label;
    }
  }
  return {};
}

std::string external_account_node_id(std::string_view account_id) {
  return std::string(external_account_id_prefix) + std::string(account_id);
}

// Add actions come before the accounts, so they exist even with an empty list. first_entries
// limits how many accounts get a node.
Resource external_accounts_section(const std::vector<accounts::Account>& accounts) {
  const SettingsSection section = SettingsSection::external_accounts;
  auto node = new_resource_owned_id(section_resource_id(section), section_node_type(section), section.title());
  for (const auto& add : add_actions) {
    node = with_action(
        std::move(node),
        {add.id, add.label, kavo_actions::mode_no_effect, account_operation::Add{std::string(add.kind)}, false});
  }
  for (const auto& account : first_entries(accounts)) {
    node = Resource::with_child(std::move(node), account_node(account));
  }
  return node;
}

// Builds a node with this one action from the caller's values, without consulting the account
// list. To address the published action, the node id and action id must equal those of the tree.
// If no spec can be made, the node stays empty and the lookup has nothing to find.
std::optional<kavo_actions::ActionBinding<void>> external_account_binding(std::string_view node_id,
                                                                          std::string_view title,
                                                                          std::string_view action_id,
                                                                          std::string label,
                                                                          std::uint8_t mode,
                                                                          const AccountOperation& operation,
                                                                          bool destructive) {
  auto node = new_resource_owned(std::string(node_id), external_account_resource_type, std::string(title));
  node = with_action(std::move(node), {action_id, label, mode, operation, destructive});
  return kavo_actions::ActionBinding<void>::unit_for(node, action_id);
}

} // namespace settings
