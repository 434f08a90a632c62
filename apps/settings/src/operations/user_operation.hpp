/*
 * Defines the user account requests, each pairing a username with one flag. The username is plain
 * text here, and no check is made that such a user exists.
 */
#pragma once
// `UserOperation`: local login users.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::user_operation {

inline constexpr std::string_view kind = "settings.user-operation";

struct SetAdmin {
  static constexpr auto info = variant_info("SetAdmin", "username", "admin");
  std::string username;
  bool admin = false;
};
struct SetAutologin {
  static constexpr auto info = variant_info("SetAutologin", "username", "enabled");
  std::string username;
  bool enabled = false;
};
// The false initializer serves values built in code, not reading: {"Remove":{"username":"guest"}}
// fails for the missing remove_files, so a document has to state the choice.
struct Remove {
  static constexpr auto info = variant_info("Remove", "username", "remove_files");
  std::string username;
  bool remove_files = false;
};

using operation_detail::operator==;

} // namespace settings::user_operation

namespace settings {

using UserOperation = std::variant<user_operation::SetAdmin, user_operation::SetAutologin, user_operation::Remove>;

template <> struct EnumInfo<UserOperation> { static constexpr std::string_view name = "UserOperation"; };

} // namespace settings
