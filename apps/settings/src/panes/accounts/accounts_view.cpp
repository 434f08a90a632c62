// The page of the External Accounts pane, rebuilt whole from the pane's
// fields when they change.

#include "panes/accounts/account_controls.hpp"
#include "panes/accounts/account_removal_card.hpp"
#include "panes/accounts/account_rows.hpp"
#include "panes/accounts/accounts_pane.hpp"
#include "panes/accounts/reauth_card.hpp"

#include "actions/section_open.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "rows/text_roles.hpp"
#include "section_nodes/external_accounts_resource.hpp"
#include "text/text_bounds.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <cctype>
#include <utility>

namespace settings::panes {
namespace {

namespace op = account_operation;
using kavo_actions::mode_effect;
using kavo_actions::mode_no_effect;

constexpr std::string_view intro_text =
    "Connect email, calendars and files once, then use them in compatible apps. Account details and credentials "
    "stay on this device; they are never shared with a workspace or collaborators.";
// Shown by intro_card only while the vault reports that it uses a local key.
constexpr std::string_view local_key_caption =
    "The desktop Secret Service is unavailable, so this session uses an owner-only local vault key. Install or "
    "unlock a Secret Service for stronger key custody.";
constexpr std::string_view examples_caption = "You have no accounts yet. The entries below are examples of what you "
                                              "can add — use “Add” to create a real one.";
constexpr std::string_view empty_caption = "You have no accounts yet. Use “Add” to connect your first account.";
constexpr std::string_view form_caption =
    "Required fields, the secure endpoint, and the credential are checked with a bounded protocol sign-in before "
    "anything is saved. Credentials and drafts stay device-local; they never enter collaboration state or account "
    "metadata.";
constexpr double title_gap = 8.0;

// Input kinds of the toolkit.
constexpr std::uint8_t input_display_name = 1;
constexpr std::uint8_t input_user_name = 3;
constexpr std::uint8_t input_email = 4;
// Besides naming the kind of input, this value makes text_input allow the longer-text limit kept
// for addresses.
constexpr std::uint8_t input_url = 5;

struct ServerPlaceholder {
  AccountKind kind;
  std::string_view text;
};
// form_card indexes this table by the numeric value of the kind and does not look at the `kind`
// member, so the rows must stay in the order of AccountKind. A kind without a row makes `.at`
// throw std::out_of_range.
constexpr std::array<ServerPlaceholder, 4> server_placeholders = {{
    {AccountKind::mail, "Detected from your email address"},
    {AccountKind::caldav, "https://calendar.example.com/.well-known/caldav"},
    {AccountKind::webdav, "https://files.example.com/remote.php/dav/files/you/"},
    {AccountKind::nextcloud, "https://cloud.example.com"},
}};

// Several roles share a tone: a warning looks like an error, and syncing looks like neutral, so
// only the badge's text tells them apart. Without a default case, a compiler can warn when a new
// role is left out.
std::uint8_t badge_tone(BadgeRole role) {
  switch (role) {
  case BadgeRole::healthy:
    return kavo_ui::tone::positive;
  case BadgeRole::warning:
  case BadgeRole::error:
    return kavo_ui::tone::attention;
  case BadgeRole::neutral:
  case BadgeRole::syncing:
    return kavo_ui::tone::neutral;
  }
  // Reached only by a value outside the listed roles.
  return kavo_ui::tone::neutral;
}

// The input works on the pane's own cell, not on a copy in the widget. That is why typed text
// outlives a rebuild of the page, and why submitted_form finds it in the cell.
WidgetBox text_input(const TextCell& cell, std::string_view id, std::uint8_t kind, std::string_view placeholder) {
  // Only the server address gets the address limit; an email address counts as a name here.
  const std::size_t most = kind == input_url ? address_max_characters : name_max_characters;
  return kavo_ui::boxed(kavo_ui::TextInput::from_state(cell.state())
                            .with_id(id)
                            .with_kind(kind)
                            .with_placeholder(placeholder)
                            .with_max_characters(most));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The key of a button is the prefix, the control and the row id: for a row "work", Edit gets
// "settings.accounts.edit.work", the key serve_edit_keys builds for the same row. The two
// spellings have to change together.
WidgetBox row_buttons(const AccountRow& row) {
  const std::string node_id = external_account_node_id(row.id);
  const std::string prefix(accounts_key_prefix);
  auto button = [&](std::string_view control,
                    std::string_view label,
                    std::string_view action,
                    std::uint8_t mode,
                    AccountOperation operation) {
    return kavo_ui::boxed(account_action_button(prefix + std::string(control) + "." + row.id,
                                                label,
                                                node_id,
                                                row.node_title,
                                                action,
                                                external_account_action_label(action, row.signs_in),
                                                mode,
                                                operation));
  };
  std::vector<WidgetBox> buttons;
  // Edit and "Sign in again" only open a form or card on the page, so they are marked as having no
  // effect; the test below is marked as having one.
  buttons.push_back(button("edit", "Edit", "edit", mode_no_effect, op::Edit{row.id}));
  buttons.push_back(button("reauth", "Sign in again", "reauthenticate", mode_no_effect, op::Reauthenticate{row.id}));
  // Only the label depends on whether the account signs in; the key, the action and the operation
  // are the same for both.
  buttons.push_back(
      button("test", row.signs_in ? "Verify sign-in" : "Check server", "test", mode_effect, op::Test{row.id}));
  // Removal asks first: the button only records its press, which opens the
  // confirmation card.
  const std::string remove_id = remove_request_key(row.id);
  buttons.push_back(kavo_ui::boxed(kavo_ui::Button(remove_id, "Remove", remove_id)));
  return spaced_buttons(std::move(buttons));
}

// What the page says while a change it took over is checked or written.
std::string_view running_change_text(const AccountChange& change) {
  // A removal has no checking phase here, so it has one text, while a save and a credential have
  // one for each phase. The credential case leaves the switch to share the last return, which also
  // gives the function a result for a value outside the enum.
  switch (change.kind) {
  case AccountChange::Kind::save:
    return change.checking ? save_checking_message : saving_account_message;
  case AccountChange::Kind::removal:
    return removing_account_message;
  case AccountChange::Kind::credential:
    break;
  }
  return change.checking ? reauth_checking_message : saving_credential_message;
}

} // namespace

// The cards that read the pane's fields.
struct AccountsView {
  // The card has room for one line about changes, so the first that applies wins: this page's own
  // removal, a change taken over, this page's failed removal, then the failure of a change taken
  // over.
  static WidgetBox intro_card(const AccountsPane& pane) {
    std::vector<WidgetBox> rows;
    rows.push_back(kavo_ui::boxed(kavo_ui::Text(std::string(intro_text))));
    if (pane.vault.uses_local_key()) {
      rows.push_back(caption_text(local_key_caption));
    }
    std::optional<std::string> removal_line;
    if (pane.removing) {
      removal_line = std::string(removing_account_message);
    } else if (!pane.taken_over.empty()) {
      // With several changes taken over, only the first is told; the others go unmentioned while
      // it heads the list.
      removal_line = std::string(running_change_text(pane.taken_over.front().change()));
    } else if (pane.removal_message) {
      removal_line = removal_failure_text(*pane.removal_message);
    } else {
      // Empty when nothing failed, in which case the card is given no line.
      removal_line = pane.taken_over_failure;
    }
    if (pane.examples) {
      rows.push_back(caption_text(examples_caption));
    } else if (account_lists_empty(pane.lists)) {
      rows.push_back(caption_text(empty_caption));
    }
    return card_with_line("Accounts on this device", std::move(removal_line), section_box(std::move(rows)));
  }

  // All kinds share one form, but the middle rows differ: mail shows the email address and a login
  // name, the others a username and a server. submitted_form picks its identity text by the same
  // split, so a field moved here has to be moved there too.
  static WidgetBox form_card(const AccountsPane& pane, AccountKind kind) {
    const bool mail = kind == AccountKind::mail;
    std::vector<WidgetBox> rows;
    rows.push_back(setting_row(
        "Display name", text_input(pane.display_name_cell, "accounts.form.name", input_display_name, "Display name")));
    rows.push_back(
        mail ? setting_row("Email address",
                           text_input(pane.email_cell, "accounts.form.identity", input_email, "you@example.com"))
             : setting_row(
                   "Username",
                   text_input(pane.username_cell, "accounts.form.identity", input_user_name, "Username or email")));
    const auto server = server_placeholders.at(static_cast<std::size_t>(kind)).text;
    rows.push_back(
        mail ? setting_row("Login name",
                           text_input(pane.username_cell,
                                      "accounts.form.username",
                                      input_user_name,
                                      "Username (defaults to your address)"))
             : setting_row("Server", text_input(pane.server_url_cell, "accounts.form.server", input_url, server)));
    // Blank when an edit begins, because start_edit empties the buffer and does not fill in the
    // saved password.
    rows.push_back(setting_row("Password or app password",
                               password_input(pane.password_buffer, "accounts.form.password", "Password")));
    std::optional<std::string> form_line;
    if (pane.form_message) {
      // form_message serves two purposes. While a save runs it holds progress, such as
      // save_checking_message, and is shown as it is; otherwise it is a refusal and gets the
      // failure prefix in front.
      const bool running = pane.saving.has_value();
      form_line = running ? *pane.form_message : std::string(save_failure_prefix) + *pane.form_message;
    }
    rows.push_back(caption_text(form_caption));
    std::vector<WidgetBox> buttons;
    buttons.push_back(
        section_button("settings.accounts.form.save", "Save account", "save-form", mode_effect, op::SubmitForm{}));
    buttons.push_back(
        section_button("settings.accounts.form.cancel", "Cancel", "cancel-form", mode_no_effect, op::CancelForm{}));
    // What the save is doing, or why it did not, beside the button pressed.
    rows.push_back(buttons_with_line(spaced_buttons(std::move(buttons)), form_line));
    // editing_id decides the first word, as it decides in validation whether an account is changed
    // or added. A kind labelled "X" gives "Edit X account" or "Add X account".
    const std::string title =
        std::string(pane.editing_id ? "Edit" : "Add") + " " + std::string(account_kind_label(kind)) + " account";
    return card_box(title, section_box(std::move(rows)));
  }

  // Builds the title with its badge, then the detail line, then, for real accounts only, the sync
  // line and the buttons.
  static WidgetBox account_row_widget(const AccountsPane& pane, const AccountRow& row) {
    const auto* status = pane.statuses.get(row.id);
    const auto badge = account_status_badge(row, status, pane.examples);
    kavo_ui::Row top;
    top.with_gap(title_gap);
    top.push(kavo_ui::boxed(role_text(row.title, TextRole::SettingLabel).with_ellipsis(true)));
    top.push(tone_badge(badge.text, badge_tone(badge.role)));
    kavo_ui::Column column;
    column.with_gap(4.0);
    column.push(kavo_ui::boxed(std::move(top)));
    // Addresses a person typed: one line, however long.
    column.push(kavo_ui::boxed(role_text(row.detail, TextRole::Caption).with_ellipsis(true)));
    // Examples get no buttons, in keeping with the sync cycle, which does not serve edit, sign-in
    // or removal presses while examples are shown.
    if (!pane.examples) {
      // This must stay the same call that sync_lines makes. follow_sync_ages compares those texts
      // to decide when to rebuild, so a line worded differently here could go stale unnoticed.
      column.push(caption_text(account_sync_line(status, pane.unix_now())));
      column.push(row_buttons(row));
    }
    return kavo_ui::boxed(std::move(column));
  }

  static WidgetBox account_rows_list(const AccountsPane& pane, AccountKind kind, const std::vector<AccountRow>& rows) {
    std::vector<WidgetBox> children;
    if (rows.empty()) {
      // Mail gets its word written out, while the other kinds use their label in lower case, so
      // that it reads well in the middle of the sentence.
      const std::string label = kind == AccountKind::mail ? "email" : lower_ascii(account_kind_label(kind));
      children.push_back(caption_text("No " + label + " accounts yet."));
    }
    for (const auto& row : rows) {
      children.push_back(account_row_widget(pane, row));
    }
    return section_box(std::move(children));
  }

  static WidgetBox account_kind_section(const AccountsPane& pane, AccountKind kind) {
    const std::string kind_id(account_kind_id(kind));
    // The key has to equal the one serve_add_keys builds from the same prefix, "add." and the
    // kind's id; otherwise the press would not be found.
    auto add = section_button(std::string(accounts_key_prefix) + "add." + kind_id,
                              "Add account",
                              "add-" + kind_id,
                              mode_no_effect,
                              op::Add{kind_id});
    return card_box_with_description(account_kind_label(kind),
                                     std::move(add),
                                     account_rows_list(pane, kind, account_rows_for_kind(pane.lists, kind)));
  }
};

// Reads the fields and changes none, so code that alters a shown field must also call
// request_rebuild, or the page keeps its old look. The cards for work in progress come before the
// account lists.
std::unique_ptr<kavo_ui::Widget> AccountsPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(AccountsView::intro_card(*this));
  if (form_kind) {
    cards.push_back(AccountsView::form_card(*this, *form_kind));
  }
  if (reauth_id) {
    // Like the form's message, reauth_message can be progress or a refusal; whether a credential
    // is being saved tells reauth_status_line which it is.
    auto status = reauth_message ? std::optional(reauth_status_line(*reauth_message, saving_credential.has_value()))
                                 : std::nullopt;
    // The card is handed the pane's shared buffer, so a password half typed is still there after a
    // rebuild.
    cards.push_back(reauth_card(*reauth_id, reauth_buffer, std::move(status)));
  }
  // A pending removal whose account is gone from the list shows no card.
  if (pending_removal) {
    // PendingRemoval holds only a kind and an id, so the row the card describes is looked up in
    // the current lists at each rebuild.
    for (const auto& row : account_rows_for_kind(lists, pending_removal->kind)) {
      if (row.id == pending_removal->id) {
        cards.push_back(account_removal_card(row));
        break;
      }
    }
  }
  // Kinds without accounts get a section too, because that is where their "Add account" button
  // sits.
  for (const auto kind : account_kinds) {
    cards.push_back(AccountsView::account_kind_section(*this, kind));
  }
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
