// The users service over the device's "users" section:
//   {"users": [{"login", "uid", "gid", "full_name", "home", "shell"}, ...],
//    "groups": [{"name", "gid", "members": [login, ...]}, ...],
//    "automatic_login": login or null,
//    "removed_users": [{"login", "uid", "gid", "home", "files_removed"}, ...]}
// The device's "/etc/passwd" and "/etc/group" are written from it.

#include <os_actions/system_path.hpp>
#include <os_actions/users.hpp>

#include <atomic_file/atomic_file.hpp>
#include <sim/device_store.hpp>
#include <sim/members.hpp>
#include <stored_file/stored_file.hpp>

#include <openssl_library/openssl_library.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

namespace os_actions::users {
namespace {

constexpr std::string_view service = "users";
constexpr std::string_view passwd_file = "/etc/passwd";
constexpr std::string_view group_file = "/etc/group";
// The groups whose members administer the device; a new administrator joins the first.
constexpr std::array<std::string_view, 2> admin_groups = {"wheel", "sudo"};
constexpr std::uint64_t first_login_uid = 1000;
constexpr std::uint64_t last_login_uid = 59999;
// The files are world-readable, as on any system.
constexpr mode_t account_file_mode = 0644;
constexpr std::size_t max_login_bytes = 32;
constexpr std::string_view password_algorithm = "pbkdf2-sha256";
// The record keeps its count, so a later writer can raise it without
// breaking stored hashes.
constexpr int password_iterations = 50000;
constexpr std::size_t password_salt_bytes = 16;
constexpr std::size_t password_hash_bytes = 32;
// The device's password policy: a length in characters, not bytes.
constexpr std::size_t min_password_characters = 10;

struct UserRecord {
  std::string login;
  std::uint64_t uid = 0;
  std::uint64_t gid = 0;
  std::string full_name;
  std::string home;
  std::string shell;
};

struct GroupRecord {
  std::string name;
  std::uint64_t gid = 0;
  std::vector<std::string> members;
};

// An account removed from the device; its files stay, owned by its UID and
// GID, unless they were removed with it.
struct RemovedRecord {
  std::uint64_t uid = 0;
  std::uint64_t gid = 0;
  bool files_removed = false;
};

std::optional<UserRecord> read_user(const sim::Json& entry) {
  auto login = sim::text_member(entry, "login");
  auto uid = sim::integer_member<std::uint32_t>(entry, "uid");
  if (!login || !uid) {
    return std::nullopt;
  }
  return UserRecord{*login,
                    *uid,
                    sim::integer_member<std::uint32_t>(entry, "gid").value_or(*uid),
                    sim::text_member(entry, "full_name").value_or(""),
                    sim::text_member(entry, "home").value_or("/home/" + *login),
                    sim::text_member(entry, "shell").value_or("/bin/bash")};
}

std::optional<GroupRecord> read_group(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  auto gid = sim::integer_member<std::uint32_t>(entry, "gid");
  if (!name || !gid) {
    return std::nullopt;
  }
  return GroupRecord{*name, *gid, sim::text_list_member(entry, "members")};
}

std::optional<RemovedRecord> read_removed(const sim::Json& entry) {
  auto uid = sim::integer_member<std::uint32_t>(entry, "uid");
  if (!uid) {
    return std::nullopt;
  }
  // Records of older builds hold no GID: the account's own group had its UID.
  // Without a word on the files, they are taken to be there still.
  return RemovedRecord{*uid,
                       sim::integer_member<std::uint32_t>(entry, "gid").value_or(*uid),
                       sim::flag_member(entry, "files_removed").value_or(false)};
}

std::expected<std::vector<UserRecord>, std::string> users_of(const sim::Json& section) {
  return sim::list_member(section, "users", service, "user list", read_user);
}

std::expected<std::vector<GroupRecord>, std::string> groups_of(const sim::Json& section) {
  return sim::list_member(section, "groups", service, "group list", read_group);
}

std::expected<std::vector<RemovedRecord>, std::string> removed_of(const sim::Json& section) {
  return sim::list_member(section, "removed_users", service, "list of removed users", read_removed);
}

// A field as the files can hold it: the separators would split the line.
std::string field(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, [](char c) { return c == ':' || c == '\n' || c == '\r'; });
  return kept;
}

std::string passwd_text(const std::vector<UserRecord>& users) {
  std::string text;
  for (const auto& user : users) {
    text += field(user.login) + ":x:" + std::to_string(user.uid) + ":" + std::to_string(user.gid) + ":" +
            field(user.full_name) + ":" + field(user.home) + ":" + field(user.shell) + "\n";
  }
  return text;
}

std::string group_text(const std::vector<GroupRecord>& groups) {
  std::string text;
  for (const auto& group : groups) {
    text += field(group.name) + ":x:" + std::to_string(group.gid) + ":";
    for (std::size_t index = 0; index < group.members.size(); ++index) {
      text += (index == 0 ? "" : ",") + field(group.members[index]);
    }
    text += "\n";
  }
  return text;
}

sim::Result write_file(std::string_view name, const std::string& text) {
  auto written = atomic_file::write_creating_parent_with_mode(system_path(name), text, account_file_mode);
  if (!written) {
    return std::unexpected("The device's " + std::string(name) + " could not be written: " + written.error());
  }
  return {};
}

struct WrittenFiles {
  bool group = true;
  bool passwd = true;

  bool any() const { return group || passwd; }
};

sim::Result write_files(const sim::Json& section, WrittenFiles which = {}) {
  auto users = users_of(section);
  if (!users) {
    return std::unexpected(users.error());
  }
  auto groups = groups_of(section);
  if (!groups) {
    return std::unexpected(groups.error());
  }
  if (which.group) {
    if (auto written = write_file(group_file, group_text(*groups)); !written) {
      return written;
    }
  }
  return which.passwd ? write_file(passwd_file, passwd_text(*users)) : sim::Result{};
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The files that are there but do not say what the device's record says:
// a change cut after writing them and before storing the record, which is
// stored last and so holds what its caller was answered. A file that cannot
// be read, or something other than a file, stays as it is.
WrittenFiles disagreeing(const UserFiles& files, const sim::Json& section) {
  auto users = users_of(section);
  auto groups = groups_of(section);
  if (!users || !groups) {
    return {false, false};
  }
  auto differs = [](const std::filesystem::path& path, const std::string& text) {
    auto stored = stored_file::read(path);
    return stored && *stored != text;
  };
  return {differs(files.group, group_text(*groups)), differs(files.passwd, passwd_text(*users))};
}

std::string no_such_user(std::string_view login) {
  return "There is no user named \"" + std::string(login) + "\" on this device.";
}

std::expected<UserRecord, std::string> listed_user(const sim::Json& section, std::string_view login) {
  auto users = users_of(section);
  if (!users) {
    return std::unexpected(users.error());
  }
  auto found = std::ranges::find(*users, login, &UserRecord::login);
  if (found == users->end()) {
    return std::unexpected(no_such_user(login));
  }
  return *found;
}

sim::Json& list_of(sim::Json& section, std::string_view key) {
  auto& list = section[std::string(key)];
  if (!list.is_array()) {
    list = sim::Json::array();
  }
  return list;
}

bool is_admin_group(const sim::Json& group) {
  auto name = sim::text_member(group, "name");
  return name && std::ranges::find(admin_groups, *name) != admin_groups.end();
}

bool lists_member(const sim::Json& group, std::string_view login) {
  auto members = sim::text_list_member(group, "members");
  return std::ranges::find(members, login) != members.end();
}

void remove_member(sim::Json& group, std::string_view login) {
  auto& members = list_of(group, "members");
  sim::Json kept = sim::Json::array();
  for (const auto& member : members) {
    if (!(member.is_string() && member.get<std::string>() == login)) {
      kept.push_back(member);
    }
  }
  members = std::move(kept);
}

// The first administrators' group the device has; "wheel" is made when it has none.
sim::Json& admin_group(sim::Json& groups) {
  for (auto name : admin_groups) {
    for (auto& group : groups) {
      if (sim::text_member(group, "name") == std::string(name)) {
        return group;
      }
    }
  }
  groups.push_back({{"name", admin_groups.front()}, {"gid", 10}, {"members", sim::Json::array()}});
  return groups.back();
}

void grant(sim::Json& groups, std::string_view login) {
  for (const auto& group : groups) {
    if (is_admin_group(group) && lists_member(group, login)) {
      return;
    }
  }
  list_of(admin_group(groups), "members").push_back(std::string(login));
}

void revoke(sim::Json& groups, std::string_view login) {
  for (auto& group : groups) {
    if (is_admin_group(group)) {
      remove_member(group, login);
    }
  }
}

std::optional<std::string> caller() {
  const char* user = std::getenv("USER");
  return user == nullptr ? std::nullopt : std::optional<std::string>(user);
}

sim::Result check_removable(const UserRecord& user, std::string_view login, std::uint64_t uid) {
  if (uid < first_login_uid || uid > last_login_uid) {
    return std::unexpected("Only login accounts with a UID from 1000 to 59999 can be removed.");
  }
  if (caller() == login) {
    return std::unexpected("The signed-in user cannot be removed.");
  }
  if (user.uid != uid) {
    return std::unexpected("The user \"" + std::string(login) + "\" no longer has UID " + std::to_string(uid) + ".");
  }
  return {};
}

std::string refused_login(std::string_view login) {
  return "\"" + std::string(login) +
         "\" is not a valid user name: use up to 32 lower-case letters, digits, \"_\" and \"-\", not starting "
         "with \"-\".";
}

bool portable_login(std::string_view login) {
  if (login.empty() || login.size() > max_login_bytes || login.front() == '-') {
    return false;
  }
  return std::ranges::all_of(
      login, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

// ASCII controls, DEL and the C1 controls (U+0080 to U+009F, written C2 80 to C2 9F).
bool holds_control(std::string_view text) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x20 || byte == 0x7f) {
      return true;
    }
    if (byte == 0xc2 && index + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[index + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        return true;
      }
    }
  }
  return false;
}

sim::Result check_new_user(const std::vector<UserRecord>& users, std::string_view login, std::string_view full_name) {
  if (!portable_login(login)) {
    return std::unexpected(refused_login(login));
  }
  if (std::ranges::find(users, login, &UserRecord::login) != users.end()) {
    return std::unexpected("A user named \"" + std::string(login) + "\" already exists on this device.");
  }
  if (full_name.find(':') != std::string_view::npos || holds_control(full_name)) {
    return std::unexpected("A full name cannot hold \":\" or control characters.");
  }
  return {};
}

// The ids a new account may not take as its UID or as its GID: those of every
// account and group, and those of removed accounts whose files are still on
// the device, which would otherwise pass to the new account.
std::expected<std::set<std::uint64_t>, std::string> taken_ids(const sim::Json& section,
                                                              const std::vector<UserRecord>& users) {
  auto groups = groups_of(section);
  if (!groups) {
    return std::unexpected(groups.error());
  }
  auto removed = removed_of(section);
  if (!removed) {
    return std::unexpected(removed.error());
  }
  std::set<std::uint64_t> taken;
  for (const auto& user : users) {
    taken.insert({user.uid, user.gid});
  }
  for (const auto& group : *groups) {
    taken.insert(group.gid);
  }
  for (const auto& gone : *removed) {
    if (!gone.files_removed) {
      taken.insert({gone.uid, gone.gid});
    }
  }
  return taken;
}

// The lowest login id free both as a UID and as a GID: the account's own
// group gets the same number.
std::optional<std::uint64_t> next_free_id(const std::set<std::uint64_t>& taken) {
  for (auto id = first_login_uid; id <= last_login_uid; ++id) {
    if (!taken.contains(id)) {
      return id;
    }
  }
  return std::nullopt;
}

bool group_named(const sim::Json& groups, std::string_view name) {
  return std::ranges::any_of(
      groups, [&](const sim::Json& group) { return sim::text_member(group, "name") == std::string(name); });
}

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::expected<sim::Json, std::string> password_record(std::string_view password) {
  std::array<unsigned char, password_salt_bytes> salt{};
  std::array<unsigned char, password_hash_bytes> hash{};
  auto crypto = openssl_library::crypto();
  if (!crypto || (*crypto)->random_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
      (*crypto)->pbkdf2_hmac(password.data(),
                             static_cast<int>(password.size()),
                             salt.data(),
                             static_cast<int>(salt.size()),
                             password_iterations,
                             (*crypto)->sha256(),
                             static_cast<int>(hash.size()),
                             hash.data()) != 1) {
    return std::unexpected("The password could not be hashed.");
  }
  return sim::Json{{"algorithm", std::string(password_algorithm)},
                   {"iterations", password_iterations},
                   {"salt", hex(salt)},
                   {"hash", hex(hash)}};
}

// Code points of UTF-8 text: every byte that does not continue a sequence.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

sim::Result check_password(std::string_view password) {
  if (password.empty()) {
    return std::unexpected("The password is empty.");
  }
  if (characters(password) < min_password_characters) {
    return std::unexpected("The password is too short: it needs at least " + std::to_string(min_password_characters) +
                           " characters.");
  }
  return {};
}

// The account, its own group and, for an administrator, the administrators'
// group, in one change; with a password record when one is given.
std::expected<void, std::string>
add_user(std::string_view login, std::string_view full_name, bool admin, std::optional<sim::Json> password) {
  return sim::device().update(service, "create_user", [&](sim::Json& section) -> sim::Result {
    auto users = users_of(section);
    if (!users) {
      return std::unexpected(users.error());
    }
    if (auto allowed = check_new_user(*users, login, full_name); !allowed) {
      return allowed;
    }
    auto taken = taken_ids(section, *users);
    if (!taken) {
      return std::unexpected(taken.error());
    }
    auto uid = next_free_id(*taken);
    if (!uid) {
      return std::unexpected("There is no free UID from 1000 to 59999 left on this device.");
    }
    auto& groups = list_of(section, "groups");
    if (!group_named(groups, login)) {
      groups.push_back({{"name", std::string(login)}, {"gid", *uid}, {"members", sim::Json::array()}});
    }
    sim::Json entry = {{"login", std::string(login)},
                       {"uid", *uid},
                       {"gid", *uid},
                       {"full_name", std::string(full_name)},
                       {"home", "/home/" + std::string(login)},
                       {"shell", "/bin/bash"}};
    if (password) {
      entry["password"] = std::move(*password);
    }
    list_of(section, "users").push_back(std::move(entry));
    if (admin) {
      grant(groups, login);
    }
    return write_files(section);
  });
}

} // namespace

UserFiles user_file_paths() {
  return UserFiles{system_path(passwd_file), system_path(group_file)};
}

UserFiles user_files() {
  UserFiles files = user_file_paths();
  // Only what is missing is written: whatever stands at the other path stays.
  const WrittenFiles missing{!file_exists(files.group), !file_exists(files.passwd)};
  if (!missing.group && !missing.passwd) {
    return files;
  }
  // A device that cannot be read leaves the files missing: readers then list nobody.
  if (auto section = sim::device().read(service, "user_files")) {
    (void)write_files(*section, missing);
  }
  return files;
}

void correct_user_files() {
  // Without files there is nothing to put right, and the device is left
  // unopened (opening it provides its system files).
  if (!file_exists(sim::system_file(group_file)) && !file_exists(sim::system_file(passwd_file))) {
    return;
  }
  const UserFiles files = user_file_paths();
  auto section = sim::device().look(service, "user_files");
  if (!section || !disagreeing(files, **section).any()) {
    return;
  }
  // Compared again under the device's lock, so a change of the users that
  // lands meanwhile is not undone; the record itself stays as it is.
  (void)sim::device().update(service, "user_files", [&](sim::Json& record) -> sim::Result {
    return write_files(record, disagreeing(files, record));
  });
}

UserFileTexts unwritten_user_files() {
  const UserFiles files = user_file_paths();
  const bool group_missing = !file_exists(files.group);
  const bool passwd_missing = !file_exists(files.passwd);
  if (!group_missing && !passwd_missing) {
    return {};
  }
  auto section = sim::device().read(service, "user_files");
  if (!section) {
    return {};
  }
  auto users = users_of(*section);
  auto groups = groups_of(*section);
  if (!users || !groups) {
    return {};
  }
  UserFileTexts texts;
  if (passwd_missing) {
    texts.passwd = passwd_text(*users);
  }
  if (group_missing) {
    texts.group = group_text(*groups);
  }
  return texts;
}

std::expected<bool, std::string> automatic_login(std::string_view login) {
  auto section = sim::device().read(service, "automatic_login");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::text_member(*section, "automatic_login") == std::string(login);
}

std::expected<void, std::string> set_role(std::string_view login, bool admin) {
  return sim::device().update(service, "set_role", [&](sim::Json& section) -> sim::Result {
    if (auto user = listed_user(section, login); !user) {
      return std::unexpected(user.error());
    }
    auto& groups = list_of(section, "groups");
    if (admin) {
      grant(groups, login);
    } else {
      revoke(groups, login);
    }
    return write_files(section);
  });
}

std::expected<void, std::string> set_automatic_login(std::string_view login, bool enabled) {
  return sim::device().update(service, "set_automatic_login", [&](sim::Json& section) -> sim::Result {
    if (auto user = listed_user(section, login); !user) {
      return std::unexpected(user.error());
    }
    if (enabled) {
      section["automatic_login"] = std::string(login);
    } else if (sim::text_member(section, "automatic_login") == std::string(login)) {
      section["automatic_login"] = nullptr;
    }
    return write_files(section);
  });
}

std::expected<void, std::string> create_user(std::string_view login, std::string_view full_name, bool admin) {
  return add_user(login, full_name, admin, std::nullopt);
}

std::expected<void, std::string>
create_user(std::string_view login, std::string_view full_name, bool admin, std::string_view password) {
  // Checked and hashed before the device is touched: a password that cannot
  // be set makes no account.
  if (auto allowed = check_password(password); !allowed) {
    return allowed;
  }
  auto record = password_record(password);
  if (!record) {
    return std::unexpected(record.error());
  }
  return add_user(login, full_name, admin, std::move(*record));
}

std::expected<void, std::string> set_password(std::string_view login, std::string_view password) {
  if (auto allowed = check_password(password); !allowed) {
    return allowed;
  }
  return sim::device().update(service, "set_password", [&](sim::Json& section) -> sim::Result {
    if (auto user = listed_user(section, login); !user) {
      return std::unexpected(user.error());
    }
    auto record = password_record(password);
    if (!record) {
      return std::unexpected(record.error());
    }
    for (auto& entry : list_of(section, "users")) {
      if (sim::text_member(entry, "login") == std::string(login)) {
        entry["password"] = std::move(*record);
        break;
      }
    }
    return {};
  });
}

std::expected<void, std::string> delete_user(std::string_view login, std::uint64_t uid, bool remove_files) {
  return sim::device().update(service, "delete_user", [&](sim::Json& section) -> sim::Result {
    auto user = listed_user(section, login);
    if (!user) {
      return std::unexpected(user.error());
    }
    if (auto removable = check_removable(*user, login, uid); !removable) {
      return removable;
    }
    auto& users = list_of(section, "users");
    sim::Json kept = sim::Json::array();
    for (const auto& entry : users) {
      if (sim::text_member(entry, "login") != std::string(login)) {
        kept.push_back(entry);
      }
    }
    users = std::move(kept);
    for (auto& group : list_of(section, "groups")) {
      remove_member(group, login);
    }
    if (sim::text_member(section, "automatic_login") == std::string(login)) {
      section["automatic_login"] = nullptr;
    }
    list_of(section, "removed_users")
        .push_back({{"login", user->login},
                    {"uid", user->uid},
                    {"gid", user->gid},
                    {"home", user->home},
                    {"files_removed", remove_files}});
    return write_files(section);
  });
}

} // namespace os_actions::users
