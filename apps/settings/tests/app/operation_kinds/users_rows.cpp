/*
 * Supplies the Users section's rows: changing a role, automatic login and removing an account. The
 * target names a single user rather than the section, so the login is part of the request's
 * address. Each row holds one call to the users service and checks the accounts afterwards; the
 * role change also checks the group file and the texts on the page.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> users_rows() {
  const std::string sam = "settings.user:sam";
  // Successful rows share one answer, "User account updated.", so the state must tell them apart:
  // removing sam expects files_removed false, removing kim expects true. The refused removal needs
  // both of its checks, sam still at position 4 and no removed users. In the administrator row,
  // "Make standard" is the text offered once sam is in the wheel group.
  return {
      {.name = "a user made administrator while the section is opened again",
       .section = SettingsSection::users,
       .asked = {sam, "set-admin"},
       .held = {"users.set_role"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: User account updated.",
       .system = {{"/users/groups/1/members", {"alex", "sam"}}},
       .files = {{"/etc/group", "wheel:x:10:alex,sam"}},
       .running = {"Applying the change…"},
       .shown = {"Sam Rivera", "sam · UID 1001", "Make standard"}},
      {.name = "automatic login turned on while another section shows",
       .section = SettingsSection::users,
       .asked = {sam, "set-autologin"},
       .held = {"users.set_automatic_login"},
       .answer = "succeeded: User account updated.",
       .system = {{"/users/automatic_login", "sam"}}},
      {.name = "a user removed with their files kept while the page is built anew",
       .section = SettingsSection::users,
       .asked = {sam, "remove-keep-files"},
       .held = {"users.delete_user"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: User account updated.",
       .system = {{"/users/removed_users/0/login", "sam"}, {"/users/removed_users/0/files_removed", false}}},
      {.name = "a user removed with their files while another section shows",
       .section = SettingsSection::users,
       .asked = {"settings.user:kim", "remove-files"},
       .held = {"users.delete_user"},
       .answer = "succeeded: User account updated.",
       .system = {{"/users/removed_users/0/login", "kim"}, {"/users/removed_users/0/files_removed", true}}},
      {.name = "a removal the system refuses while the section is opened again",
       .section = SettingsSection::users,
       .asked = {sam, "remove-keep-files"},
       .held = {"users.delete_user"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"users.delete_user", "userdel: user sam is currently used by process 4242"}}}},
       .answer = "failed: userdel: user sam is currently used by process 4242",
       .system = {{"/users/users/4/login", "sam"}, {"/users/removed_users", Json::array()}}},
  };
}

} // namespace settings::operation_kinds
