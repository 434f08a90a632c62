#pragma once
// The changes the Users pane makes to the device's login users. Each returns
// success or the error sentence the page shows unchanged.

#include "local_users/local_users.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace settings {

using UserChange = std::expected<void, std::string>;

class UsersBackend {
public:
  virtual ~UsersBackend() = default;
  // A new standard account with its password; a password the device
  // refuses makes no account, and a failed creation sets no password.
  virtual UserChange
  create_user(std::string_view login, std::string_view full_name, std::string_view password) const = 0;
  virtual UserChange delete_user(const LocalUser& user, bool remove_files) const = 0;
  virtual UserChange set_role(std::string_view login, bool admin) const = 0;
  virtual UserChange set_automatic_login(std::string_view login, bool enabled) const = 0;
};

// The device's users service, its answers passed on unchanged.
class SystemUsersBackend final : public UsersBackend {
public:
  UserChange create_user(std::string_view login, std::string_view full_name, std::string_view password) const override;
  UserChange delete_user(const LocalUser& user, bool remove_files) const override;
  UserChange set_role(std::string_view login, bool admin) const override;
  UserChange set_automatic_login(std::string_view login, bool enabled) const override;
};

} // namespace settings
