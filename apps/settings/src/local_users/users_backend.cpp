/*
 * Forwards each change to the platform's users service and returns its result as it is, keeping no
 * state of its own.
 */
#include "local_users/users_backend.hpp"

#include <os_actions/users.hpp>

namespace settings {

UserChange
SystemUsersBackend::create_user(std::string_view login, std::string_view full_name, std::string_view password) const {
  // One change: an account whose password is refused is never made.
  return os_actions::users::create_user(login, full_name, false, password);
}

UserChange SystemUsersBackend::delete_user(const LocalUser& user, bool remove_files) const {
  // The login and the uid come from the same listed user, so the service receives both for the
  // account the person picked.
  return os_actions::users::delete_user(user.login, user.uid, remove_files);
}

UserChange SystemUsersBackend::set_role(std::string_view login, bool admin) const {
  return os_actions::users::set_role(login, admin);
}

UserChange SystemUsersBackend::set_automatic_login(std::string_view login, bool enabled) const {
  return os_actions::users::set_automatic_login(login, enabled);
}

} // namespace settings
