#pragma once
// The External Accounts node of the resource tree: one "add" action per
// account kind and one child per configured account with its open, edit,
// sign-in, test and remove actions; and the lookup through which the
// External Accounts page binds its buttons to them.

#include "operations/account_operation.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view external_account_resource_type = "settings.external-account";
inline constexpr std::string_view external_account_id_prefix = "settings.account:";

// The section node without "open", over the accounts in store order.
kavo_actions::Resource external_accounts_section(const std::vector<accounts::Account>& accounts);

// "settings.account:{id}".
std::string external_account_node_id(std::string_view account_id);
// An account's node title: its display name, else its id.
std::string external_account_title(std::string_view account_id, std::string_view display_name);
// The tree's label of an action of the section ("add-mail") or of an
// account ("edit": "Edit account details"); the test action's depends on
// whether the account signs in (every kind but email). Empty for an id the
// tree does not publish.
std::string_view external_account_action_label(std::string_view action_id, bool signs_in);

// The parameterless binding of one account action on a node with the id
// and title; none when the action cannot be built.
std::optional<kavo_actions::ActionBinding<void>> external_account_binding(std::string_view node_id,
                                                                          std::string_view title,
                                                                          std::string_view action_id,
                                                                          std::string label,
                                                                          std::uint8_t mode,
                                                                          const AccountOperation& operation,
                                                                          bool destructive);

} // namespace settings
