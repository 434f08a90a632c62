#pragma once
// The device's regular login users: the human accounts of the user file,
// without system and service accounts, with who administers the device (the
// members of "wheel" or "sudo"), who is signed in now and who logs in
// automatically. Nothing here fails: what cannot be read is left out.

#include <os_actions/users.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct LocalUser {
  std::string login;
  std::string display_name;
  std::uint64_t uid = 0;
  bool admin = false;
  bool signed_in = false;
  bool automatic_login = false;

  bool operator==(const LocalUser&) const = default;
};

// Whether a login logs in automatically; an error reads as off.
using AutomaticLoginQuery = std::function<bool(std::string_view login)>;

// Where the users come from: the user and group files, the signed-in login
// (the value of "USER"; none when unset or not valid UTF-8) and the
// automatic-login query.
struct LocalUserSources {
  std::filesystem::path passwd;
  std::filesystem::path group;
  std::optional<std::string> signed_in;
  AutomaticLoginQuery automatic_login;
};

// The logins listed as members of "wheel" or "sudo", as written (no trimming).
std::set<std::string, std::less<>> admin_members(std::string_view group_text);

// One regular login user, or none for a line that is not one (fewer than 7
// fields, a uid outside 1000 to 59999, a shell ending in "nologin" or "false").
std::optional<LocalUser> parse_passwd_line(std::string_view line,
                                           const std::set<std::string, std::less<>>& admins,
                                           const std::optional<std::string>& signed_in);

// The users of the user file in its order.
std::vector<LocalUser> load_local_users(const LocalUserSources& sources);
// The same, reading the text given for a file the device has not written yet
// in place of that file.
std::vector<LocalUser> load_local_users(const LocalUserSources& sources,
                                        const os_actions::users::UserFileTexts& unwritten);

// The device's users: its user files (written first where missing), this
// process's "USER" and the platform's automatic-login setting.
LocalUserSources device_user_sources();
LocalUserSources device_user_sources(os_actions::users::UserFiles files);
std::vector<LocalUser> load_local_users();

// The device's users as `load_local_users` finds them, with nothing written:
// a user file the device has not written yet reads as it would be written.
// For the published tree, which the window's thread builds.
std::vector<LocalUser> list_local_users();

} // namespace settings
