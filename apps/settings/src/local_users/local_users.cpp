/*
 * Turns the text of the user and group files into the list of regular login users. The group text
 * is read first, because each user line is checked against the finished set of administrators; the
 * automatic-login query comes last and concerns only the users that were kept. The overloads that
 * take less build their sources from the device and end in the same two-argument loader. The line
 * and field splitters return views into the file text, so that text must outlive their results.
 */
#include "local_users/local_users.hpp"

#include "text/decimal.hpp"
#include "text/file_text.hpp"
#include "text/unicode_text.hpp"

#include <os_actions/users.hpp>
#include <text_forms/utf8.hpp>

#include <cstdlib>
#include <iterator>

namespace settings {
namespace {

constexpr std::string_view local_users_log_module = "settings::local_users";
constexpr std::uint64_t first_login_uid = 1000;
constexpr std::uint64_t last_login_uid = 59999;
constexpr std::size_t passwd_fields = 7;
constexpr std::size_t group_fields = 4;

// Lines end at line feeds, dropping a carriage return just before one; a
// last line without a line feed counts and keeps a carriage return at its end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Empty pieces are kept, so field positions stay fixed: "a::b" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    auto end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(end + 1);
  }
}

std::optional<std::uint64_t> parse_uid(std::string_view text) {
  return parse_decimal<std::uint64_t>(text);
}

bool is_login_shell(std::string_view shell) {
  return !shell.ends_with("nologin") && !shell.ends_with("false");
}

} // namespace

std::set<std::string, std::less<>> admin_members(std::string_view group_text) {
  std::set<std::string, std::less<>> members;
  for (auto line : lines_of(group_text)) {
    auto fields = split(line, ':');
    // The size test comes first, as it makes reading fields 0 and 3 valid. Matching lines add up
    // in one set, so a login listed in both groups appears once.
    if (fields.size() < group_fields || (fields[0] != "wheel" && fields[0] != "sudo")) {
      continue;
    }
    for (auto member : split(fields[3], ',')) {
      members.emplace(member);
    }
  }
  return members;
}

std::optional<LocalUser> parse_passwd_line(std::string_view line,
                                           const std::set<std::string, std::less<>>& admins,
                                           const std::optional<std::string>& signed_in) {
  auto fields = split(line, ':');
  if (fields.size() < passwd_fields) {
    return std::nullopt;
  }
  auto uid = parse_uid(fields[2]);
  // The parsed value is read only once it is known to exist. Uid 0 falls below the range and 65534
  // above it, so both are dropped whatever their shell.
  if (!uid || *uid < first_login_uid || *uid > last_login_uid || !is_login_shell(fields[6])) {
    return std::nullopt;
  }
  // Only the part before the first comma is the name: "Guest User,Room 1" gives "Guest User".
  // Without a comma the search returns npos and the whole field is taken. A name that is empty
  // after trimming falls back to the login.
  auto display_name = trim_white_space(fields[4].substr(0, fields[4].find(',')));
  LocalUser user;
  user.login = std::string(fields[0]);
  user.display_name = std::string(display_name.empty() ? fields[0] : display_name);
  user.uid = *uid;
  user.admin = admins.contains(fields[0]);
  user.signed_in = signed_in && *signed_in == fields[0];
  return user;
}

std::vector<LocalUser> load_local_users(const LocalUserSources& sources) {
  return load_local_users(sources, {});
}

std::vector<LocalUser> load_local_users(const LocalUserSources& sources,
                                        const os_actions::users::UserFileTexts& unwritten) {
  // A given text wins over the file, which is then not opened. The test is for presence, so a
  // present but empty text also replaces the file.
  auto text_of = [](const std::filesystem::path& file, const std::optional<std::string>& text) {
    return text ? text : read_utf8_file(file, local_users_log_module);
  };
  std::set<std::string, std::less<>> admins;
  // Without a readable group file the set stays empty: the users are still listed, none of them as
  // an administrator. Without the user file there is nothing to list.
  if (auto group = text_of(sources.group, unwritten.group)) {
    admins = admin_members(*group);
  }
  auto passwd = text_of(sources.passwd, unwritten.passwd);
  if (!passwd) {
    return {};
  }
  std::vector<LocalUser> users;
  for (auto line : lines_of(*passwd)) {
    if (auto user = parse_passwd_line(line, admins, sources.signed_in)) {
      users.push_back(std::move(*user));
    }
  }
  for (auto& user : users) {
    // An empty query counts as off; calling an empty std::function would throw.
    user.automatic_login = sources.automatic_login && sources.automatic_login(user.login);
  }
  return users;
}

LocalUserSources device_user_sources() {
  return device_user_sources(os_actions::users::user_files());
}

LocalUserSources device_user_sources(os_actions::users::UserFiles files) {
  std::optional<std::string> signed_in;
  // An unset variable gives a null pointer, which has to be ruled out before the text is checked
  // or copied into a string.
  if (const char* user = std::getenv("USER"); user != nullptr && text_forms::is_valid_utf8(user)) {
    signed_in = user;
  }
  return {std::move(files.passwd), std::move(files.group), std::move(signed_in), [](std::string_view login) {
            return os_actions::users::automatic_login(login).value_or(false);
          }};
}

std::vector<LocalUser> load_local_users() {
  return load_local_users(device_user_sources());
}

std::vector<LocalUser> list_local_users() {
  return load_local_users(device_user_sources(os_actions::users::user_file_paths()),
                          os_actions::users::unwritten_user_files());
}

} // namespace settings
