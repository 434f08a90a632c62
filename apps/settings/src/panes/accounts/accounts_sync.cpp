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

constexpr std::string_view form_cancel_key = "settings.accounts.form.cancel";
constexpr std::string_view form_save_key = "settings.accounts.form.save";

std::string config_text(const nlohmann::ordered_json& config, std::string_view member) {
  if (!config.is_object()) {
    return {};
  }
  auto found = config.find(member);
  return found != config.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Ends a check that has finished: a failure drops its draft and becomes the
// message; a success without a draft says so. False while it still runs.
template <class Draft>
bool finish_check(std::optional<PendingCheck>& pending,
                  std::optional<Draft>& draft,
                  std::optional<std::string>& message,
                  kavo_ui::Instant now,
                  std::string_view stopped,
                  std::string_view without_draft) {
  if (!pending) {
    return false;
  }
  auto outcome = pending->poll(now, stopped);
  if (!outcome) {
    return false;
  }
  pending.reset();
  if (!*outcome) {
    draft.reset();
    message = std::move(outcome->error());
  } else if (!draft) {
    message = std::string(without_draft);
  }
  return true;
}

} // namespace

void AccountsPane::reset_form_fields() {
  for (const auto* cell : {&display_name_cell, &email_cell, &username_cell, &server_url_cell}) {
    cell->publish(std::string());
  }
  password_buffer->clear();
}

void AccountsPane::open_add_form(AccountKind kind) {
  form_kind = kind;
  editing_id.reset();
  form_message.reset();
  reset_form_fields();
  request_rebuild();
}

void AccountsPane::start_edit(std::string_view id) {
  auto found = find_account_row(lists, id);
  if (!found) {
    return;
  }
  const AccountKind kind = found->kind;
  reset_form_fields();
  const auto store = accounts::AccountStore::load();
  if (const auto* account = store.get(id)) {
    display_name_cell.publish(account->display_name);
    if (kind == AccountKind::mail) {
      email_cell.publish(config_text(account->config, "email"));
    }
    username_cell.publish(config_text(account->config, "username"));
    server_url_cell.publish(config_text(account->config, kind == AccountKind::webdav ? "base_url" : "server_url"));
  }
  form_kind = kind;
  editing_id = std::string(id);
  form_message.reset();
  request_rebuild();
}

void AccountsPane::serve_command(StateDocument& document) {
  auto command = kavo_ui::take(commands);
  if (!command) {
    return;
  }
  std::visit(
      [this, &document](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, account_command::Add>) {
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
          open_reauth(value.id);
        } else if constexpr (std::is_same_v<T, account_command::SubmitForm>) {
          submit_form_requested = true;
        } else if constexpr (std::is_same_v<T, account_command::CancelForm>) {
          cancel_form_requested = true;
        } else if constexpr (std::is_same_v<T, account_command::SubmitReauthentication>) {
          submit_reauth_requested = true;
        } else if constexpr (std::is_same_v<T, account_command::CancelReauthentication>) {
          cancel_reauth_requested = true;
        }
      },
      command->value);
}

void AccountsPane::serve_add_keys(StateDocument& document) {
  for (const auto kind : account_kinds) {
    const std::string key = std::string(accounts_key_prefix) + "add." + std::string(account_kind_id(kind));
    if (take_state_flag(document, key) && !form_kind) {
      open_add_form(kind);
    }
  }
}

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

void AccountsPane::serve_cancel_form(StateDocument& document) {
  const bool pressed = take_state_flag(document, form_cancel_key);
  if (saving) {
    // A save being written ends first: the form closes with it, or this
    // closes it after its failure.
    cancel_form_requested = cancel_form_requested || pressed;
    return;
  }
  if (!std::exchange(cancel_form_requested, false) && !pressed) {
    return;
  }
  if (!form_kind) {
    return;
  }
  answer_form(AccountFormOutcome::Ended::cancelled);
  form_kind.reset();
  editing_id.reset();
  form_message.reset();
  pending_save.reset();
  save_draft.reset();
  reset_form_fields();
  request_rebuild();
}

AccountFormTexts AccountsPane::submitted_form() const {
  const bool mail = form_kind == AccountKind::mail;
  return {display_name_cell.snapshot(),
          mail ? email_cell.snapshot() : username_cell.snapshot(),
          username_cell.snapshot(),
          server_url_cell.snapshot(),
          secrets::SecretText::take(password_buffer->get())};
}

FormSnapshot AccountsPane::form_snapshot() const {
  return {display_name_cell.snapshot(),
          email_cell.snapshot(),
          username_cell.snapshot(),
          server_url_cell.snapshot(),
          secrets::SecretText::take(password_buffer->get()).view().size()};
}

void AccountsPane::follow_refused_form() {
  // "Checking…" and "Saving…" speak of the work that runs, not of the fields.
  if (!form_kind || !form_message || pending_save || saving) {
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

PendingCheck AccountsPane::start_check(accounts::Account account,
                                       secrets::SecretText credential,
                                       kavo_ui::Instant now,
                                       std::string_view stopped) {
  auto [sender, receiver] = channel::make_channel<CheckResult>();
  auto job = [shared = prober, account = std::move(account), credential = std::move(credential)] {
    return shared->probe(account, credential.view());
  };
  auto fault = [stopped = std::string(stopped)](const WorkerFault&) { return CheckResult(std::unexpected(stopped)); };
  workers.start("kavo-account-check", std::move(sender), std::move(job), fault);
  return PendingCheck{std::move(receiver), now.after(check_time_limit)};
}

void AccountsPane::serve_submit_form(StateDocument& document, kavo_ui::Instant now) {
  const bool pressed = take_state_flag(document, form_save_key);
  const bool requested = std::exchange(submit_form_requested, false);
  if (!requested && !pressed) {
    return;
  }
  form_outcome_owed = form_outcome_owed || requested;
  if (!form_kind) {
    answer_form(AccountFormOutcome::Ended::failed, std::string(no_form_open_message));
    return;
  }
  // A second request of the same click, or one while the check runs or its
  // save is written, is answered with that save's end.
  if (pending_save || saving) {
    return;
  }
  auto form = submitted_form();
  auto validated = validate_account_form(*form_kind, editing_id, std::nullopt, form);
  request_rebuild();
  if (!validated) {
    form_message = std::move(validated.error());
    answer_form(AccountFormOutcome::Ended::failed, std::string(save_failure_prefix) + *form_message);
    return;
  }
  save_draft = AccountDraft{validated->account.id, std::move(form), editing_id, *form_kind};
  pending_save =
      start_check(std::move(validated->account), std::move(validated->credential), now, save_check_stopped_message);
  form_message = std::string(save_checking_message);
}

void AccountsPane::open_reauth(std::string id) {
  reauth_id = std::move(id);
  reauth_message.reset();
  reauth_buffer->clear();
  request_rebuild();
}

void AccountsPane::close_reauth() {
  reauth_id.reset();
  reauth_message.reset();
  pending_reauth.reset();
  reauth_draft.reset();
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
      if (stored != nullptr && !stored->secret.empty() && take_state_flag(document, reauth_request_key(row.id))) {
        open_reauth(row.id);
      }
    }
  }
}

void AccountsPane::serve_cancel_reauth(StateDocument& document) {
  const bool pressed = take_state_flag(document, reauth_cancel_key);
  if (saving_credential) {
    // The credential being written ends first, as a form's save does.
    cancel_reauth_requested = cancel_reauth_requested || pressed;
    return;
  }
  if (std::exchange(cancel_reauth_requested, false) || pressed) {
    close_reauth();
  }
}

void AccountsPane::serve_submit_reauth(StateDocument& document, kavo_ui::Instant now) {
  const bool pressed = take_state_flag(document, reauth_save_key);
  if (!std::exchange(submit_reauth_requested, false) && !pressed) {
    return;
  }
  if (pending_reauth || saving_credential || !reauth_id) {
    return;
  }
  request_rebuild();
  const auto password = secrets::SecretText::take(reauth_buffer->get());
  const auto trimmed = trim_white_space(password.view());
  if (trimmed.empty()) {
    reauth_message = std::string(account_form_text::enter_password);
    return;
  }
  const auto store = accounts::AccountStore::load();
  const auto* account = store.get(*reauth_id);
  if (account == nullptr) {
    reauth_message = std::string(account_form_text::account_gone);
    return;
  }
  const auto opened = accounts::vault::SecretVault::open();
  accounts::vault::SecretRecord record;
  if (const auto* stored = opened.get(*reauth_id)) {
    record = stored->clone();
  }
  record.secret = secrets::SecretText(trimmed);
  reauth_draft = ReauthDraft{*reauth_id, record.clone()};
  pending_reauth = start_check(*account, std::move(record.secret), now, reauth_check_stopped_message);
  reauth_message = std::string(reauth_checking_message);
}

void AccountsPane::serve_removal(StateDocument& document) {
  if (take_state_flag(document, remove_cancel_key)) {
    close_confirmation();
  }
  // A confirmation waits while another removal is written.
  if (removing || !take_state_flag(document, remove_confirm_key)) {
    return;
  }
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

void AccountsPane::close_confirmation() {
  pending_removal.reset();
  removal_message.reset();
  request_rebuild();
}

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

std::optional<CheckResult> PendingCheck::poll(kavo_ui::Instant now, std::string_view stopped) {
  auto received = result.try_recv();
  if (received) {
    return std::move(*received);
  }
  if (received.error() == channel::TryRecvError::disconnected) {
    return std::unexpected(std::string(stopped));
  }
  if (now >= deadline) {
    return std::unexpected(std::string(check_timed_out_message));
  }
  return std::nullopt;
}

void AccountsPane::poll_save_check(kavo_ui::Instant now) {
  if (!finish_check(
          pending_save, save_draft, form_message, now, save_check_stopped_message, save_check_without_draft_message)) {
    return;
  }
  request_rebuild();
  // A draft is left only when the server accepted it.
  auto draft = std::exchange(save_draft, std::nullopt);
  if (!draft) {
    answer_form(AccountFormOutcome::Ended::failed, std::string(save_failure_prefix) + form_message.value_or(""));
    return;
  }
  start_account_save(std::move(*draft));
}

void AccountsPane::answer_form(AccountFormOutcome::Ended ended, std::string message) {
  if (std::exchange(form_outcome_owed, false)) {
    form_outcomes.publish(AccountFormOutcome{ended, std::move(message)});
  }
}

void AccountsPane::poll_reauth_check(kavo_ui::Instant now) {
  if (!finish_check(pending_reauth,
                    reauth_draft,
                    reauth_message,
                    now,
                    reauth_check_stopped_message,
                    reauth_check_without_draft_message)) {
    return;
  }
  request_rebuild();
  auto draft = std::exchange(reauth_draft, std::nullopt);
  if (!draft) {
    return;
  }
  start_credential_save(std::move(*draft));
}

std::vector<std::string> AccountsPane::sync_lines() const {
  std::vector<std::string> lines;
  if (examples) {
    return lines;
  }
  const std::int64_t now = unix_now();
  for (const auto kind : account_kinds) {
    for (const auto& row : account_rows_for_kind(lists, kind)) {
      lines.push_back(account_sync_line(statuses.get(row.id), now));
    }
  }
  return lines;
}

void AccountsPane::follow_sync_ages() {
  auto lines = sync_lines();
  if (lines != shown_sync_lines) {
    shown_sync_lines = std::move(lines);
    request_rebuild();
  }
}

void AccountsPane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  take_over_changes();
  poll_taken_over();
  // While a form's save is written, the commands and presses that would
  // open another form wait for its end.
  if (!saving) {
    serve_command(document);
    serve_add_keys(document);
    serve_edit_keys(document);
  }
  serve_cancel_form(document);
  serve_submit_form(document, context.now);
  poll_save_check(context.now);
  poll_account_save();
  follow_refused_form();
  serve_reauth_keys(document);
  serve_cancel_reauth(document);
  serve_submit_reauth(document, context.now);
  poll_reauth_check(context.now);
  poll_credential_save();
  poll_removal();
  serve_removal(document);
  serve_removal_requests(document);
  follow_sync_ages();
  const auto pressed = pressed_removal_keys(document);
  sync_content(document, context);
  // The removal buttons only record their press, which the next sync takes.
  if (pressed_removal_keys(document) != pressed) {
    request_follow_up();
  }
}

} // namespace settings::panes
