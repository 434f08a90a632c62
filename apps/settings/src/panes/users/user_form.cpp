/*
 * Builds the add-user form and moves its values in and out. The two names live in the state
 * document under their keys, where they are seeded, filled, cleared and read back trimmed. The
 * password takes another path: its field edits a buffer, and take_password empties that buffer
 * into a SecretText. The card's buttons only carry keys, so creating the account or cancelling
 * happens elsewhere.
 */
#include "panes/users/user_form.hpp"

#include "panes/users/users_keys.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"
#include "text/text_bounds.hpp"
#include "text/unicode_text.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text_input.hpp>

namespace settings::panes {
namespace {

namespace keys = users_keys;
using kavo_ui::boxed;

// Text-input kinds, for input methods and assistive technology.
constexpr std::uint8_t person_name_kind = 1;
constexpr std::uint8_t login_name_kind = 3;
constexpr std::uint8_t password_kind = 9;
constexpr std::string_view password_id = "users.form.password";
constexpr std::string_view form_caption =
    "The password is scrubbed from Settings state before it crosses the authenticated system boundary. New accounts "
    "start as Standard.";

// The key is both the input's id and the path its changes go to, so typed text lands where
// read_user_form looks for it.
WidgetBox name_field(std::string_view key, std::uint8_t kind, std::string_view placeholder) {
  kavo_ui::TextInput input;
  input.with_id(key)
      .with_on_change_path(key)
      .with_kind(kind)
      .with_placeholder(placeholder)
      .with_max_characters(name_max_characters);
  return boxed(std::move(input));
}

std::string trimmed_field(const kavo_ui::StateDocument& document, std::string_view key) {
  // A field with no text in the document reads as empty, the same as one holding only white space.
  // The result is a string of its own, independent of the document.
  return std::string(trim_white_space(read_state_text(document, kavo_ui::ObjId::root(), key).value_or("")));
}

} // namespace

void seed_user_form(kavo_ui::StateDocument& document) {
  // The same two keys are listed in clear_user_form, so a new name field has to be added to both,
  // and to filling and reading.
  for (auto key : {keys::form_full_name, keys::form_username}) {
    seed_text_field(document, kavo_ui::ObjId::root(), key);
  }
}

void clear_user_form(kavo_ui::StateDocument& document) {
  for (auto key : {keys::form_full_name, keys::form_username}) {
    put_text_object(document, key, "");
  }
}

void fill_user_form(kavo_ui::StateDocument& document, const UserFormNames& names) {
  put_text_object(document, keys::form_full_name, names.full_name);
  put_text_object(document, keys::form_username, names.login);
}

UserFormNames read_user_form(const kavo_ui::StateDocument& document) {
  // The order must match the members of UserFormNames. Both are strings, so swapping them would
  // still compile.
  return {trimmed_field(document, keys::form_full_name), trimmed_field(document, keys::form_username)};
}

secrets::SecretText take_password(kavo_ui::TextBuffer& buffer) {
  // The text must be taken before the buffer is cleared, or the secret would come out empty.
  auto taken = secrets::SecretText::take(buffer.get());
  buffer.clear();
  return taken;
}

WidgetBox user_form_card(const SecretBuffer& password) {
  std::vector<WidgetBox> rows;
  rows.push_back(setting_row("Full name", name_field(keys::form_full_name, person_name_kind, "Full name")));
  rows.push_back(setting_row("User name", name_field(keys::form_username, login_name_kind, "login-name")));
  // The field is given the buffer and not a document key, which keeps the password out of the
  // state document.
  auto secret = secret_field(password, password_id, "At least 10 characters", true);
  secret.with_kind(password_kind);
  rows.push_back(setting_row("Password", boxed(std::move(secret))));
  rows.push_back(caption_text(form_caption));
  kavo_ui::Row buttons;
  // The first string is the button's own id and differs from the key at the end,
  // "settings.users.form.save", which is the one shared through users_keys.
  buttons.push(boxed(kavo_ui::Button("settings.users.save", "Create", std::string(keys::form_save))));
  buttons.push(boxed(kavo_ui::Button("settings.users.cancel", "Cancel", std::string(keys::form_cancel))));
  buttons.push(boxed(kavo_ui::Spacer()));
  rows.push_back(boxed(std::move(buttons)));
  return card_box("Add login account", section_box(std::move(rows)));
}

} // namespace settings::panes
