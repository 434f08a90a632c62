// The sync cycle of the External Accounts pane: the command SettingsApp
// published, then the pressed buttons, each served once and reset.

#include "panes/accounts/account_removal_card.hpp"
#include "panes/accounts/account_rows.hpp"
#include "panes/accounts/accounts_pane.hpp"
#include "panes/accounts/reauth_card.hpp"

#include "text/unicode_text.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <accounts/accounts_store.hpp>

#include <algorithm>
#include <utility>
#include <variant>

namespace settings::panes {
namespace {

using kavo_ui::StateDocument;

// Both strings must match the ids that form_card gives its Cancel and Save buttons, which are
// written out there as literals.
constexpr std::string_view form_cancel_key = "settings.accounts.form.cancel";
constexpr std::string_view form_save_key = "settings.accounts.form.save";

// A config that is no object, a missing member and a member of another type all give an empty
// text, so the form field starts blank. For example {"username": 7} reads as "", where a plain
// get<std::string>() would throw on the number.
std::string config_text(const nlohmann::ordered_json& config, std::string_view member) {
  if (!config.is_object()) {
    return {};
  }
  auto found = config.find(member);
  return found != config.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// Leaves form_kind, editing_id and form_message alone: each caller sets or clears those itself,
// according to whether it opens or closes the form.
void AccountsPane::reset_form_fields() {
  for (const auto* cell : {&display_name_cell, &email_cell, &username_cell, &server_url_cell}) {
    cell->publish(std::string());
  }
  password_buffer->clear();
}

// Clearing editing_id is what makes the next submit an addition instead of a change to the account
// edited before. Whatever was typed into a form already open is dropped.
void AccountsPane::open_add_form(AccountKind kind) {
  form_kind = kind;
  editing_id.reset();
  form_message.reset();
  reset_form_fields();
  request_rebuild();
}

// The row in the lists gives the kind, but the texts come from a store loaded afresh. If the row
// is listed and the store no longer has the account, the form still opens, with blank fields.
void AccountsPane::start_edit(std::string_view id) {
  auto found = find_account_row(lists, id);
  if (!found) {
    return;
  }
  const AccountKind kind = found->kind;
  // Clearing comes before filling because not each cell is filled below: without it, the address
  // of a mail account edited earlier would stay in email_cell when a calendar account is opened.
  // It also leaves the password empty, and nothing here fills that in from the vault.
  reset_form_fields();
  const auto store = accounts::AccountStore::load();
  if (const auto* account = store.get(id)) {
    display_name_cell.publish(account->display_name);
    if (kind == AccountKind::mail) {
      email_cell.publish(config_text(account->config, "email"));
    }
    username_cell.publish(config_text(account->config, "username"));
    // WebDAV accounts keep their address under another member name than the other kinds. For mail
    // the cell is filled too, although the form shows no server field, so submitted_form passes
    // the stored address on as it was.
    server_url_cell.publish(config_text(account->config, kind == AccountKind::webdav ? "base_url" : "server_url"));
  }
  form_kind = kind;
  editing_id = std::string(id);
  form_message.reset();
  request_rebuild();
}

// Takes at most one command per sync. Commands that open a form or card act at once; submits and
// cancels are left in the *_requested fields, which the serve functions later in the same sync
// pick up together with the button presses.
void AccountsPane::serve_command(StateDocument& document) {
  // While a form's save is checked or written, the commands that would open
  // another form wait for its end; a submit beside a click joins it.
  if (saving) {
    // The snapshot looks at the command without taking it, so one that has to wait is still in the
    // cell at the next sync.
    const auto waiting = commands.snapshot();
    if (!waiting || std::holds_alternative<account_command::Add>(waiting->value) ||
        std::holds_alternative<account_command::Edit>(waiting->value) ||
        std::holds_alternative<account_command::Reauthenticate>(waiting->value)) {
      return;
    }
  }
  auto command = kavo_ui::take(commands);
  if (!command) {
    return;
  }
  // Each command type needs its own branch: one without a branch would still compile, and would be
  // taken from the cell and dropped.
  std::visit(
      [this, &document](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, account_command::Add>) {
          // The command carries an index into account_kinds, so it is checked against the size
          // before use; an index past the end opens nothing.
          if (value.kind < account_kinds.size()) {
            open_add_form(account_kinds[value.kind]);
          }
        } else if constexpr (std::is_same_v<T, account_command::Edit>) {
          start_edit(value.id);
        } else if constexpr (std::is_same_v<T, account_command::Reauthenticate>) {
          // A click on the row's "Sign in again" records its press beside this
          // request. Take it with the request: the press of an account without
          // a saved password would stay set and open the card again by itself
          // once the account has one.
          (void)take_state_flag(document, reauth_request_key(value.id));
          // This route does not ask for a saved password, as serve_reauth_keys does. With none in
          // the vault, serve_submit_reauth starts from an empty record.
          open_reauth(value.id);
        } else if constexpr (std::is_same_v<T, account_command::SubmitForm>) {
          submit_form_requested = value.record;
        } else if constexpr (std::is_same_v<T, account_command::CancelForm>) {
          cancel_form_requested = true;
        } else if constexpr (std::is_same_v<T, account_command::SubmitReauthentication>) {
          submit_reauth_requested = value.record;
        } else if constexpr (std::is_same_v<T, account_command::CancelReauthentication>) {
          cancel_reauth_requested = true;
        }
      },
      command->value);
}

void AccountsPane::serve_add_keys(StateDocument& document) {
  for (const auto kind : account_kinds) {
    const std::string key = std::string(accounts_key_prefix) + "add." + std::string(account_kind_id(kind));
    // The flag is taken before form_kind is looked at, so a press made while a form is open is
    // used up and does not open another form later. Of two presses in one sync, the kind listed
    // first in account_kinds wins.
    if (take_state_flag(document, key) && !form_kind) {
      open_add_form(kind);
    }
  }
}

// Stops at the first pressed row. Another row's press stays set and is served by the next sync
// that gets here, where it replaces the form opened now.
void AccountsPane::serve_edit_keys(StateDocument& document) {
  if (examples) {
    return;
  }
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      if (take_state_flag(document, std::string(accounts_key_prefix) + "edit." + row.id)) {
        start_edit(row.id);
        return;
      }
    }
  }
}

// What a cancel does depends on the save: during the check it withdraws the save and closes the
// form, during the write it is remembered for a later sync, and with no save it closes the form at
// once.
void AccountsPane::serve_cancel_form(StateDocument& document) {
  const bool pressed = take_state_flag(document, form_cancel_key);
  if (saving && saving->change().checking && (pressed || cancel_form_requested)) {
    // Nothing is written yet: the person's Cancel ends the save unsaved.
    *saving->change().withdrawn = true;
    // With `saving` empty, this same call passes the next test and goes on to close the form.
    saving.reset();
  }
  if (saving) {
    // A save being written ends first: the form closes with it, or this
    // closes it after its failure.
    cancel_form_requested = cancel_form_requested || pressed;
    return;
  }
  // The exchange has to stand first. If `pressed` were tested first, a press would end the
  // evaluation early and leave the request set, which would then cancel the next form opened.
  if (!std::exchange(cancel_form_requested, false) && !pressed) {
    return;
  }
  // A cancel remembered during a save can find the form already closed; it has been used up above
  // and does nothing more.
  if (!form_kind) {
    return;
  }
  form_kind.reset();
  editing_id.reset();
  form_message.reset();
  reset_form_fields();
  request_rebuild();
}

// The second text is the account's identity: the email address for mail, the username otherwise. A
// calendar form with username "ana" therefore gives "ana" both as identity and as username.
AccountFormTexts AccountsPane::submitted_form() const {
  const bool mail = form_kind == AccountKind::mail;
  return {display_name_cell.snapshot(),
          mail ? email_cell.snapshot() : username_cell.snapshot(),
          username_cell.snapshot(),
          server_url_cell.snapshot(),
          secrets::SecretText::take(password_buffer->get())};
}

// Takes the email and username cells separately, whatever the kind, so the comparison does not
// depend on which of them submitted_form would use.
FormSnapshot AccountsPane::form_snapshot() const {
  return {display_name_cell.snapshot(),
          email_cell.snapshot(),
          username_cell.snapshot(),
          server_url_cell.snapshot(),
          secrets::SecretText::take(password_buffer->get()).view().size()};
}

// Works across syncs: the first call that finds a refusal keeps the texts, and later calls compare
// with them. If "Work" was refused and the name now reads "Work 2", the message and the kept texts
// both go.
void AccountsPane::follow_refused_form() {
  // "Checking…" and "Saving…" speak of the work that runs, not of the fields.
  if (!form_kind || !form_message || saving) {
    refused_form.reset();
    return;
  }
  auto now = form_snapshot();
  if (!refused_form) {
    refused_form = std::move(now);
    return;
  }
  if (now != *refused_form) {
    form_message.reset();
    refused_form.reset();
    request_rebuild();
  }
}

// The limit becomes a fixed deadline counted from the sync in which the submit was served, so any
// wait before the check starts counts against it.
AccountCheck AccountsPane::check_of(accounts::Account account,
                                    secrets::SecretText credential,
                                    kavo_ui::Instant now,
                                    std::string_view stopped) const {
  return AccountCheck{std::move(account), std::move(credential), now.after(check_time_limit), std::string(stopped)};
}

// Checks the texts locally first and hands only a valid form to start_account_save. Each way out
// after the first test either ends the record or passes it on, so no request is left without an
// answer.
void AccountsPane::serve_submit_form(StateDocument& document, kavo_ui::Instant now) {
  const bool pressed = take_state_flag(document, form_save_key);
  // The press and the request are both taken before either is tested, so a click that left both
  // starts one save, not two.
  const auto requested = std::exchange(submit_form_requested, std::nullopt);
  if (!requested && !pressed) {
    return;
  }
  // A bare press has no waiting operation to answer, so it runs under no_operation.
  const OperationId record = requested.value_or(no_operation);
  auto refuse = [&](std::string text) { operations->end(record, std::unexpected(std::move(text))); };
  if (!form_kind) {
    refuse(std::string(no_form_open_message));
    return;
  }
  // A second request of the same click, or one while the check runs or its
  // save is written, is answered with that save's end.
  if (saving) {
    join_account_change(*operations, record, *saving);
    return;
  }
  auto form = submitted_form();
  auto validated = validate_account_form(*form_kind, editing_id, std::nullopt, form);
  // Asked for before the result is known, since the page changes either way: it shows the refusal
  // or the running save.
  request_rebuild();
  if (!validated) {
    // Kept without the prefix because form_card adds save_failure_prefix when it shows a refusal;
    // the operation record gets the full sentence here.
    form_message = std::move(validated.error());
    refuse(std::string(save_failure_prefix) + *form_message);
    return;
  }
  // The id is copied first because the call below moves validated->account. C++ leaves the order
  // of argument evaluation open, so reading the id there could find it already moved away.
  std::string id = validated->account.id;
  start_account_save(
      record,
      AccountDraft{std::move(id), std::move(form), editing_id, *form_kind},
      check_of(std::move(validated->account), std::move(validated->credential), now, save_check_stopped_message));
}

// Emptying the buffer keeps a password typed for one account from being submitted for the next one
// opened.
void AccountsPane::open_reauth(std::string id) {
  reauth_id = std::move(id);
  reauth_message.reset();
  reauth_buffer->clear();
  request_rebuild();
}

void AccountsPane::close_reauth() {
  reauth_id.reset();
  reauth_message.reset();
  reauth_buffer->clear();
  request_rebuild();
}

void AccountsPane::serve_reauth_keys(StateDocument& document) {
  if (examples) {
    return;
  }
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      // Only an account with a saved password has one to replace; the
      // press of another stays as it is.
      const auto* stored = vault.get(row.id);
      // The flag is taken last, so a press is used up only when the card can open. The loop does
      // not stop there: with several presses in one sync, the last row in list order gets the
      // card.
      if (stored != nullptr && !stored->secret.empty() && take_state_flag(document, reauth_request_key(row.id))) {
        open_reauth(row.id);
      }
    }
  }
}

// Follows the same three cases as serve_cancel_form, with the credential's own change and request
// flag.
void AccountsPane::serve_cancel_reauth(StateDocument& document) {
  const bool pressed = take_state_flag(document, reauth_cancel_key);
  if (saving_credential && saving_credential->change().checking && (pressed || cancel_reauth_requested)) {
    *saving_credential->change().withdrawn = true;
    saving_credential.reset();
  }
  if (saving_credential) {
    // The credential being written ends first, as a form's save does.
    cancel_reauth_requested = cancel_reauth_requested || pressed;
    return;
  }
  // As in serve_cancel_form, the exchange stands first so that a press does not leave the request
  // set for a later card.
  if (std::exchange(cancel_reauth_requested, false) || pressed) {
    close_reauth();
  }
}

// A submit during a running change joins it. Otherwise it is refused, in this order, when no card
// is open, the password is blank or the account is gone.
void AccountsPane::serve_submit_reauth(StateDocument& document, kavo_ui::Instant now) {
  const bool pressed = take_state_flag(document, reauth_save_key);
  const auto requested = std::exchange(submit_reauth_requested, std::nullopt);
  if (!requested && !pressed) {
    return;
  }
  const OperationId record = requested.value_or(no_operation);
  if (saving_credential) {
    join_account_change(*operations, record, *saving_credential);
    return;
  }
  if (!reauth_id) {
    operations->end(record, std::unexpected(std::string(no_reauth_open_message)));
    return;
  }
  request_rebuild();
  auto refuse = [&](std::string_view text) {
    reauth_message = std::string(text);
    operations->end(record, std::unexpected(*reauth_message));
  };
  const auto password = secrets::SecretText::take(reauth_buffer->get());
  // White space around the password is dropped: " abc " is checked and saved as "abc", and a
  // password of blanks alone is refused.
  const auto trimmed = trim_white_space(password.view());
  if (trimmed.empty()) {
    refuse(account_form_text::enter_password);
    return;
  }
  // The store and the vault are read again here, not taken from the pane's fields, because the
  // account may have changed or gone since the page last read them.
  const auto store = accounts::AccountStore::load();
  const auto* account = store.get(*reauth_id);
  if (account == nullptr) {
    refuse(account_form_text::account_gone);
    return;
  }
  const auto opened = accounts::vault::SecretVault::open();
  accounts::vault::SecretRecord stored;
  if (const auto* saved = opened.get(*reauth_id)) {
    // Cloning the whole record carries its other fields over to the new one; only the secret is
    // replaced below.
    stored = saved->clone();
  }
  stored.secret = secrets::SecretText(trimmed);
  // The check gets its own copy of the secret, since the draft keeps the record that is written
  // afterwards.
  auto check = check_of(*account, secrets::SecretText(stored.secret.view()), now, reauth_check_stopped_message);
  start_credential_save(record, ReauthDraft{*reauth_id, std::move(stored)}, std::move(check));
}

void AccountsPane::serve_removal(StateDocument& document) {
  // Cancel is served before the confirmation: if both are pressed in one sync, the pending removal
  // is gone by the time the confirmation looks for it.
  if (take_state_flag(document, remove_cancel_key)) {
    close_confirmation();
  }
  // A confirmation waits while another removal is written.
  if (removing || !take_state_flag(document, remove_confirm_key)) {
    return;
  }
  // Emptying the field as it is read means one confirmation starts one removal, and a confirmation
  // with nothing pending does nothing.
  auto removal = std::exchange(pending_removal, std::nullopt);
  if (!removal) {
    return;
  }
  start_removal(*removal);
}

std::vector<std::string> AccountsPane::confirmation_choices() const {
  if (!pending_removal) {
    return {};
  }
  return {std::string(remove_confirm_key), std::string(remove_cancel_key)};
}

// Also clears the message of an earlier failed removal, which the page would otherwise go on
// showing.
void AccountsPane::close_confirmation() {
  pending_removal.reset();
  removal_message.reset();
  request_rebuild();
}

// Opens the question only; nothing is removed until serve_removal takes the confirmation. With two
// rows pressed in one sync, the later one in list order is asked about.
void AccountsPane::serve_removal_requests(StateDocument& document) {
  if (examples) {
    return;
  }
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      // A leftover press for an account removed here stays as it is.
      if (std::ranges::find(removed_ids, row.id) != removed_ids.end() ||
          !take_state_flag(document, remove_request_key(row.id))) {
        continue;
      }
      pending_removal = PendingRemoval{kind, row.id};
      removal_message.reset();
      request_rebuild();
    }
  }
}

// Looks at the flags without taking them. The order is fixed, so two equal results mean no key
// changed, and a leftover press that is deliberately not served shows in both and causes no
// further sync.
std::vector<std::string> AccountsPane::pressed_removal_keys(const StateDocument& document) const {
  std::vector<std::string> pressed;
  auto note = [&](std::string key) {
    if (peek_state_flag(document, key)) {
      pressed.push_back(std::move(key));
    }
  };
  note(std::string(remove_confirm_key));
  note(std::string(remove_cancel_key));
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      note(remove_request_key(row.id));
    }
  }
  return pressed;
}

std::vector<std::string> AccountsPane::sync_lines() const {
  std::vector<std::string> lines;
  if (examples) {
    return lines;
  }
  // One clock reading serves all the lines, so their ages agree with each other.
  const std::int64_t now = unix_now();
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      lines.push_back(account_sync_line(statuses.get(row.id), now));
    }
  }
  return lines;
}

// Compares the finished texts, not the times, so the page is rebuilt only when some line would
// read differently.
void AccountsPane::follow_sync_ages() {
  auto lines = sync_lines();
  if (lines != shown_sync_lines) {
    shown_sync_lines = std::move(lines);
    request_rebuild();
  }
}

// The order matters. Commands come first so that their submits and cancels are served in the same
// sync. Cancel comes before submit: with both set and no save running, the form closes and the
// submit is answered with no_form_open_message.
void AccountsPane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  take_over_changes();
  poll_taken_over();
  serve_command(document);
  // While a form's save is checked or written, the presses that would open
  // another form wait for its end.
  if (!saving) {
    // If one click left both an Add command and a press, the command has opened the form by now,
    // and this takes the press without opening it again.
    serve_add_keys(document);
    serve_edit_keys(document);
  }
  serve_cancel_form(document);
  serve_submit_form(document, context.now);
  poll_account_save();
  // Runs after the submit and the poll, so a refusal set by the submit gets its snapshot in the
  // same sync, before the person can type on.
  follow_refused_form();
  serve_reauth_keys(document);
  serve_cancel_reauth(document);
  serve_submit_reauth(document, context.now);
  poll_credential_save();
  poll_removal();
  // Served before new removal requests, so a confirmation applies to the account that was being
  // asked about, not to one pressed in the same sync.
  serve_removal(document);
  serve_removal_requests(document);
  follow_sync_ages();
  // Noted after everything above has been served, so a difference afterwards can only come from
  // syncing the content.
  const auto pressed = pressed_removal_keys(document);
  sync_content(document, context);
  // The removal buttons only record their press, which the next sync takes.
  if (pressed_removal_keys(document) != pressed) {
    request_follow_up();
  }
}

} // namespace settings::panes
