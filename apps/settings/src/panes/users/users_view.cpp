// The Users page, built whole from the pane's fields when what it shows
// changed: the line of a change that runs, the error card, the add-user
// form, the login accounts and the identity cards; the loading texts until
// the first read has answered.

#include "panes/users/identity_row.hpp"
#include "panes/users/user_form.hpp"
#include "panes/users/user_row.hpp"
#include "panes/users/users_keys.hpp"
#include "panes/users/users_pane.hpp"

#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/support.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view no_users = "No regular login accounts found on this device.";
constexpr std::string_view no_identities =
    "No signing identity is available. Identity setup runs in your personal session; it never runs as root.";
constexpr std::string_view identity_boundary =
    "A login account may have several identities. The active identity is used only by newly launched apps; running "
    "apps keep their existing author. Workspaces may restrict which identity can enter, but cannot read another "
    "identity's key. Apps receive a short-lived signing connection for the selected identity—never the private key "
    "or identity directory.";

WidgetBox error_card(const std::string& message) {
  std::vector<WidgetBox> captions;
  captions.push_back(caption_text(message));
  return card_box("Could not apply that change", section_box(std::move(captions)));
}

// An absent pending_removal compares unequal to every login, so no row is asked to show its
// choices. With "ana" pending and users "ana" and "ben", user_row gets true for "ana" and false
// for "ben".
WidgetBox
accounts_card(const std::vector<LocalUser>& users, const std::optional<std::string>& pending_removal, bool loaded) {
  std::vector<WidgetBox> rows;
  for (const auto& user : users) {
    rows.push_back(user_row(user, pending_removal == user.login));
  }
  // No rows can mean that the read is still out or that it ended with nothing to list; loaded
  // tells the two apart. A read that failed also counts as loaded, since take_opened sets opened
  // on any end of it, so the loading text cannot stay up forever.
  if (rows.empty()) {
    rows.push_back(caption_text(loaded ? no_users : users_loading_text));
  }
  // take_form_presses looks for the press under this same key, so the button and that lookup must
  // change together.
  auto add =
      kavo_ui::boxed(kavo_ui::Button(std::string(users_keys::add_user), "Add user", std::string(users_keys::add_user)));
  return card_box_with_description("Login accounts", std::move(add), section_box(std::move(rows)));
}

// Works as accounts_card does, but matches the pending removal by the identity's id.
WidgetBox identities_card(const std::vector<IdentityEntry>& identities,
                          const std::optional<std::string>& pending_removal,
                          bool loaded) {
  std::vector<WidgetBox> rows;
  for (const auto& identity : identities) {
    rows.push_back(identity_row(identity, pending_removal == identity.id));
  }
  if (rows.empty()) {
    rows.push_back(caption_text(loaded ? no_identities : identities_loading_text));
  }
  return card_box("Your Kavo identities", section_box(std::move(rows)));
}

// Takes no loaded flag: until the first read ends, the captions are those
// signing_protection_captions gives for an empty list.
WidgetBox protection_card(const std::vector<IdentityEntry>& identities) {
  std::vector<WidgetBox> captions;
  for (auto caption : signing_protection_captions(identities)) {
    captions.push_back(caption_text(caption));
  }
  return card_box("Signing protection", section_box(std::move(captions)));
}

WidgetBox single_caption_card(std::string_view title, std::string_view caption) {
  std::vector<WidgetBox> captions;
  captions.push_back(caption_text(caption));
  return card_box(title, section_box(std::move(captions)));
}

} // namespace

// Reads the pane's fields and changes none, so code that alters one of them has to call
// request_rebuild for the page to show it. The error card and the form come and go with message
// and form_open; the four cards after them are there on every build.
std::unique_ptr<kavo_ui::Widget> UsersPane::view() const {
  std::vector<WidgetBox> cards;
  if (message) {
    cards.push_back(error_card(*message));
  }
  if (form_open) {
    // The form works on the pane's own password object, the one start_creation takes the typed
    // text from and a cancel clears.
    cards.push_back(user_form_card(password));
  }
  cards.push_back(accounts_card(users, pending_user_removal, opened));
  cards.push_back(identities_card(identities, pending_identity_removal, opened));
  cards.push_back(protection_card(identities));
  cards.push_back(single_caption_card("Identity boundary", identity_boundary));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
