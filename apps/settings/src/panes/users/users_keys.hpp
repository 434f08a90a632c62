/*
 * Gives the controls of the Users page their names in the state document. Controls that exist once
 * have a constant, and those repeated on each row have a function that appends the login or
 * identity id to a fixed prefix. The code that builds a button and the code that looks for its
 * press must arrive at the same string, so both should take it from here.
 */
#pragma once
// The state-document keys of the Users page. A key that holds true is a press
// waiting for the pane's sync; the login or identity id is inserted unchanged.

#include <string>
#include <string_view>

namespace settings::panes::users_keys {

inline constexpr std::string_view add_user = "settings.users.add";
inline constexpr std::string_view form_cancel = "settings.users.form.cancel";
inline constexpr std::string_view form_save = "settings.users.form.save";
// This key and the next hold the typed names and not presses, and they start with "users.form."
// without the "settings." of the others.
inline constexpr std::string_view form_full_name = "users.form.full_name";
inline constexpr std::string_view form_username = "users.form.username";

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
// For "ana" this ends in "confirm_remove_keep.ana" and the key above in "confirm_remove.ana". The
// dot after the action keeps either from being a prefix of the other.
inline std::string confirm_remove_keep(std::string_view login) {
  return "settings.users.confirm_remove_keep." + std::string(login);
}
inline std::string cancel_remove(std::string_view login) {
  return "settings.users.cancel_remove." + std::string(login);
}

// The "identity." part keeps these apart from the user keys: for "a1", remove gives
// "settings.users.remove.a1" and identity_remove gives "settings.users.identity.remove.a1".
inline std::string identity_activate(std::string_view id) {
  return "settings.users.identity.activate." + std::string(id);
}
inline std::string identity_remove(std::string_view id) {
  return "settings.users.identity.remove." + std::string(id);
}
inline std::string identity_confirm_remove(std::string_view id) {
  return "settings.users.identity.confirm_remove." + std::string(id);
}
inline std::string identity_cancel_remove(std::string_view id) {
  return "settings.users.identity.cancel_remove." + std::string(id);
}
inline std::string identity_protect(std::string_view id) {
  return "settings.users.identity.protect." + std::string(id);
}

} // namespace settings::panes::users_keys
