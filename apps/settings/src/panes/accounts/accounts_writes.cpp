// The External Accounts pane's writes: a checked form's save, a confirmed
// removal and a replacement credential, each queued on the one worker that
// writes account changes in order. The page says what is being written and
// takes the outcome once the write has ended.

#include "panes/accounts/accounts_pane.hpp"

#include "accounts/account_change_files.hpp"
#include "accounts/account_removal.hpp"
#include "accounts/account_save.hpp"
#include "text/unicode_text.hpp"
#include "workers/writes_in_progress.hpp"

#include <algorithm>
#include <utility>

namespace settings::panes {
namespace {

// Checked again on the worker: the stores may have changed while the server
// was asked, or by a change written before this one.
AccountResult save_checked(const AccountDraft& draft) {
  auto validated = validate_account_form(draft.kind, draft.editing_id, draft.id, draft.form);
  if (!validated) {
    return std::unexpected(std::move(validated.error()));
  }
  const bool typed = !is_blank(draft.form.password.view());
  return save_account(validated->account, typed ? &validated->credential : nullptr);
}

// The outcome once the write has ended: its own, or a failure when its
// worker ended without one; none while it runs.
std::optional<AccountResult> written(channel::Receiver<AccountResult>& end) {
  auto received = end.try_recv();
  if (received) {
    return std::move(*received);
  }
  if (received.error() == channel::TryRecvError::empty) {
    return std::nullopt;
  }
  return std::unexpected(std::string(account_write_lost_message));
}

} // namespace

channel::Receiver<AccountResult> AccountsPane::write_account_change(std::string_view name,
                                                                    std::move_only_function<AccountResult()> change) {
  auto [sender, receiver] = channel::make_channel<AccountResult>();
  auto job = [change = std::move(change), held = hold_writes(account_change_files())]() mutable { return change(); };
  account_writes->push(workers, name, std::move(sender), std::move(job), [](const WorkerFault& fault) {
    return AccountResult(std::unexpected(fault.text));
  });
  return std::move(receiver);
}

void AccountsPane::start_account_save(AccountDraft draft) {
  form_message = std::string(saving_account_message);
  saving = write_account_change("kavo-account-save", [draft = std::move(draft)] { return save_checked(draft); });
  request_rebuild();
}

void AccountsPane::poll_account_save() {
  if (!saving) {
    return;
  }
  auto saved = written(*saving);
  if (!saved) {
    return;
  }
  saving.reset();
  request_rebuild();
  if (!*saved) {
    form_message = std::move(saved->error());
    answer_form(AccountFormOutcome::Ended::failed, std::string(save_failure_prefix) + *form_message);
    return;
  }
  form_kind.reset();
  form_message.reset();
  editing_id.reset();
  reset_form_fields();
  reload_accounts();
  answer_form(AccountFormOutcome::Ended::saved);
}

void AccountsPane::start_removal(PendingRemoval removal) {
  removal_message.reset();
  // A leftover press of its "Remove" asks nothing while it goes.
  removed_ids.push_back(removal.id);
  auto end = write_account_change("kavo-account-remove",
                                  [kind = removal.kind, id = removal.id] { return remove_account(kind, id); });
  removing = RunningRemoval{std::move(end), std::move(removal.id)};
  request_rebuild();
}

void AccountsPane::poll_removal() {
  if (!removing) {
    return;
  }
  auto removed = written(removing->end);
  if (!removed) {
    return;
  }
  const std::string id = std::move(removing->id);
  removing.reset();
  request_rebuild();
  if (!*removed) {
    removal_message = std::move(removed->error());
    std::erase(removed_ids, id);
    return;
  }
  reload_accounts();
}

void AccountsPane::start_credential_save(ReauthDraft draft) {
  reauth_message = std::string(saving_credential_message);
  saving_credential =
      write_account_change("kavo-account-credential", [draft = std::move(draft)]() mutable -> AccountResult {
        // Only the vault changes: no journal, the account store is not touched.
        auto opened = accounts::vault::SecretVault::open();
        opened.put(draft.id, std::move(draft.record));
        return opened.try_save();
      });
  request_rebuild();
}

void AccountsPane::poll_credential_save() {
  if (!saving_credential) {
    return;
  }
  auto saved = written(*saving_credential);
  if (!saved) {
    return;
  }
  saving_credential.reset();
  request_rebuild();
  if (!*saved) {
    reauth_message = std::move(saved->error());
    return;
  }
  vault = accounts::vault::SecretVault::open();
  reauth_id.reset();
  reauth_message.reset();
  reauth_buffer->clear();
}

} // namespace settings::panes
