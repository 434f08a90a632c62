/*
 * Builds the Users node with a child for each listed account that is not signed in. Each child
 * gets a role action, an automatic-login action and two removal actions, whose payloads hold the
 * login and the wanted state. Since these are fixed at build time, the node must be built again
 * after an account changes, or its labels and payloads describe the earlier state.
 */
#include "section_nodes/users_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_specs.hpp"
#include "section_nodes/section_nodes.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

namespace op = user_operation;

constexpr std::array<std::string_view, 3> user_tags = {"device-local", "users", "live-account"};

enum class Removal { kept, destructive };

Resource with_user_action(
    Resource node, std::string_view id, std::string label, const UserOperation& operation, Removal removal) {
  auto spec = fixed_operation_spec(id, std::move(label), kavo_actions::mode_effect, op::kind, operation);
  // An operation that cannot be encoded leaves its action out.
  if (!spec) {
    return node;
  }
  // The contract is attached before the destructive mark, which the two removals get and the two
  // toggles do not.
  auto with_contract = ActionSpec::with_contract(std::move(*spec), contract_tags(user_tags));
  return Resource::with_action(std::move(node),
                               removal == Removal::destructive ? ActionSpec::destructive(std::move(with_contract))
                                                               : std::move(with_contract));
}

// Label and payload must flip together. For a user with admin true, the label is "Make standard
// user" and the payload SetAdmin{login, false}; with admin false, they are "Make administrator"
// and true.
Resource user_node(const LocalUser& user) {
  auto node = new_resource_owned(std::string(user_id_prefix) + user.login, user_type, user.display_name);
  node = with_user_action(std::move(node),
                          "set-admin",
                          user.admin ? "Make standard user" : "Make administrator",
                          op::SetAdmin{user.login, !user.admin},
                          Removal::kept);
  node = with_user_action(std::move(node),
                          "set-autologin",
                          user.automatic_login ? "Disable automatic login" : "Enable automatic login",
                          op::SetAutologin{user.login, !user.automatic_login},
                          Removal::kept);
  // The flag in op::Remove tells the two removals apart: false keeps the files, true removes them
  // too.
  node = with_user_action(std::move(node),
                          "remove-keep-files",
                          "Remove account, keep files",
                          op::Remove{user.login, false},
                          Removal::destructive);
  return with_user_action(
      std::move(node), "remove-files", "Remove account and files", op::Remove{user.login, true}, Removal::destructive);
}

} // namespace

Resource users_section(const std::vector<LocalUser>& users) {
  auto node = section_node(SettingsSection::users);
  // The signed-in check runs on what first_entries returns, so an account skipped here is not
  // replaced by a later one.
  for (const auto& user : first_entries(users)) {
    if (!user.signed_in) {
      node = Resource::with_child(std::move(node), user_node(user));
    }
  }
  return node;
}

Resource users_section() {
  // Built on the window's thread: the listing writes no file.
  return users_section(list_local_users());
}

} // namespace settings
