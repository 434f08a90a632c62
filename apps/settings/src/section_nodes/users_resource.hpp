#pragma once
// The Users node of the resource tree: one node per local login user other
// than the one signed in, with the role, automatic-login and removal actions.
// The labels and payloads are fixed from each user's state when the tree is
// built: an invocation asks for the opposite of what the user had then.

#include "local_users/local_users.hpp"

#include <kavo_actions/resource.hpp>

#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view user_id_prefix = "settings.user:";
inline constexpr std::string_view user_type = "settings.user";

// The section node without "open", from the users given.
kavo_actions::Resource users_section(const std::vector<LocalUser>& users);
// The same from the device's users as they are now.
kavo_actions::Resource users_section();

} // namespace settings
