#include "local_users/users_backend.hpp"

#include <os_actions/users.hpp>

namespace settings {

UserChange SystemUsersBackend::delete_user(const LocalUser& user, bool remove_files) const {
  return os_actions::users::delete_user(user.login, user.uid, remove_files);
}

UserChange SystemUsersBackend::set_role(std::string_view login, bool admin) const {
  return os_actions::users::set_role(login, admin);
}

UserChange SystemUsersBackend::set_automatic_login(std::string_view login, bool enabled) const {
  return os_actions::users::set_automatic_login(login, enabled);
}

} // namespace settings
