#pragma once
// The state-document keys of the Users page. A key that holds true is a press
// waiting for the pane's sync; the login is inserted unchanged.

#include <string>
#include <string_view>

namespace settings::panes::users_keys {

inline constexpr std::string_view add_user = "settings.users.add";

inline std::string role(std::string_view login) {
  return "settings.users.role." + std::string(login);
}
inline std::string autologin(std::string_view login) {
  return "settings.users.autologin." + std::string(login);
}
inline std::string remove(std::string_view login) {
  return "settings.users.remove." + std::string(login);
}
inline std::string confirm_remove(std::string_view login) {
  return "settings.users.confirm_remove." + std::string(login);
}
inline std::string confirm_remove_keep(std::string_view login) {
  return "settings.users.confirm_remove_keep." + std::string(login);
}

} // namespace settings::panes::users_keys
