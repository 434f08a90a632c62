#pragma once
// The device's local users and groups: who is an administrator, who logs in
// automatically, and removing an account. The device keeps its user and group
// files ("/etc/passwd", "/etc/group") beside device.json and writes them anew
// after every change, so readers see the device's users, never the host's.
// Every call may fail with the service's error sentence.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os_actions::users {

struct UserFiles {
  std::filesystem::path passwd;
  std::filesystem::path group;
};

// Where the device keeps its user and group files; files that are missing
// are written first from the device's users.
UserFiles user_files();
// Writes anew from the device's users the files that are there and say
// otherwise, as a change cut between writing them and storing the device's
// record (stored last, so it holds what was answered) leaves them; missing
// ones stay missing. For the program's start.
void correct_user_files();
// The same places, with nothing written.
UserFiles user_file_paths();

// The text `user_files` would write into each file that is missing, made
// from the device's users, with nothing written; none for a file that is
// there, and for both when the device cannot be read.
struct UserFileTexts {
  std::optional<std::string> passwd;
  std::optional<std::string> group;
};
UserFileTexts unwritten_user_files();

// Whether the user logs in automatically.
std::expected<bool, std::string> automatic_login(std::string_view login);

// An administrator is a member of "wheel" or "sudo": granting adds the user
// to one of them, revoking removes it from both.
std::expected<void, std::string> set_role(std::string_view login, bool admin);

// At most one user logs in automatically: enabling one replaces another.
std::expected<void, std::string> set_automatic_login(std::string_view login, bool enabled);

// Makes a login account with the next free UID from 1000, its own group and
// a home folder under /home; an administrator also joins the administrators'
// group. Refuses a login that is not a portable name (lower-case letters,
// digits, "_" and "-", not starting with "-", at most 32 bytes) or that
// exists, and a full name holding ":" or a control character, so the user
// and group files stay well formed.
std::expected<void, std::string> create_user(std::string_view login, std::string_view full_name, bool admin);
// The same account made with its password (stored as set_password stores
// it) in one change: a password the device's policy refuses, or one that
// cannot be hashed, leaves the device as it was.
std::expected<void, std::string>
create_user(std::string_view login, std::string_view full_name, bool admin, std::string_view password);

// Stores a salted hash of the password in the user's record, never the text:
// {"algorithm": "pbkdf2-sha256", "iterations", "salt", "hash"} (hexadecimal).
// Refuses a password of fewer than 10 characters, as the device's policy says.
std::expected<void, std::string> set_password(std::string_view login, std::string_view password);

// Removes a regular login account (uid 1000 to 59999) other than the caller's
// own, from every group as well; its home folder goes too when asked.
std::expected<void, std::string> delete_user(std::string_view login, std::uint64_t uid, bool remove_files);

} // namespace os_actions::users
