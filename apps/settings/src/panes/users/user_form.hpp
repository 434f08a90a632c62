#pragma once
// The add-user form: a full name and a login name recorded in the pane's
// document, and a password that lives only in the pane's buffer, the text
// taken out of it and the copy the back end gets; each is wiped after use.

#include "rows/secret_field.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/state_document.hpp>
#include <secrets/secret_text.hpp>

#include <string>

namespace settings::panes {

struct UserFormNames {
  std::string full_name;
  std::string login;
};

// Makes the two name fields edit Text objects.
void seed_user_form(kavo_ui::StateDocument& document);
// Empties the two name fields.
void clear_user_form(kavo_ui::StateDocument& document);
// Puts the names back into the two fields.
void fill_user_form(kavo_ui::StateDocument& document, const UserFormNames& names);
// The names as typed, without Unicode white space at either end.
UserFormNames read_user_form(const kavo_ui::StateDocument& document);
// The password as typed (never trimmed); the buffer is left empty.
secrets::SecretText take_password(kavo_ui::TextBuffer& buffer);

// The card "Add login account".
WidgetBox user_form_card(const SecretBuffer& password);

} // namespace settings::panes
