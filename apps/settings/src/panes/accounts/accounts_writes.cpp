// The External Accounts pane's writes: a checked form's save, a confirmed
// removal and a replacement credential, each queued on the one worker that
// writes account changes in order and held by the window, so it is written
// and answered whatever becomes of the page. The page says what is being
// written and takes the outcome once the write has ended; a page built
// meanwhile shows the changes it took over the same way.

#include "panes/accounts/accounts_pane.hpp"

#include "accounts/account_removal.hpp"
#include "accounts/account_save.hpp"
#include "panes/accounts/account_removal_card.hpp"
#include "panes/accounts/reauth_card.hpp"
#include "section_list/settings_section.hpp"
#include "text/unicode_text.hpp"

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

// What the page says of a change it took over that failed.
std::string taken_over_failure_text(AccountChange::Kind kind, const std::string& error) {
  switch (kind) {
  case AccountChange::Kind::save:
    return std::string(save_failure_prefix) + error;
  case AccountChange::Kind::removal:
    return removal_failure_text(error);
  case AccountChange::Kind::credential:
    break;
  }
  return reauth_status_line(error, false);
}

} // namespace

HeldAccountChange AccountsPane::write_account_change(AccountChange change,
                                                     std::move_only_function<AccountResult()> job) {
  request_rebuild();
  return hold_account_change(*operations, no_operation, account_writes, workers, std::move(change), std::move(job));
}

void AccountsPane::start_account_save(OperationId record, AccountDraft draft, AccountCheck check) {
  form_message = std::string(save_checking_message);
  AccountChange change{AccountChange::Kind::save, draft.id};
  // The program answers the submit once checked and written, even after
  // this page has gone.
  saving = hold_checked_change(*operations,
                               record,
                               account_writes,
                               workers,
                               workers,
                               prober,
                               std::move(check),
                               std::move(change),
                               [draft = std::move(draft)] { return save_checked(draft); });
}

void AccountsPane::poll_account_save() {
  if (saving && !saving->ended()) {
    if (!saving->change().checking && form_message != saving_account_message) {
      form_message = std::string(saving_account_message);
      request_rebuild();
    }
    return;
  }
  if (!saving) {
    return;
  }
  const auto saved = account_change_result(saving->end());
  saving.reset();
  request_rebuild();
  if (!saved) {
    form_message = saved.error();
    return;
  }
  form_kind.reset();
  form_message.reset();
  editing_id.reset();
  reset_form_fields();
  reload_accounts();
}

void AccountsPane::start_removal(PendingRemoval removal) {
  removal_message.reset();
  // A leftover press of its "Remove" asks nothing while it goes.
  removed_ids.push_back(removal.id);
  removing = write_account_change(AccountChange{AccountChange::Kind::removal, removal.id},
                                  [kind = removal.kind, id = removal.id] { return remove_account(kind, id); });
}

void AccountsPane::poll_removal() {
  if (!removing || !removing->ended()) {
    return;
  }
  const auto removed = account_change_result(removing->end());
  const std::string id = removing->change().id;
  removing.reset();
  request_rebuild();
  if (!removed) {
    removal_message = removed.error();
    std::erase(removed_ids, id);
    return;
  }
  reload_accounts();
}

void AccountsPane::start_credential_save(OperationId record, ReauthDraft draft, AccountCheck check) {
  reauth_message = std::string(reauth_checking_message);
  AccountChange change{AccountChange::Kind::credential, draft.id};
  saving_credential = hold_checked_change(*operations,
                                          record,
                                          account_writes,
                                          workers,
                                          workers,
                                          prober,
                                          std::move(check),
                                          std::move(change),
                                          [draft = std::move(draft)]() mutable -> AccountResult {
                                            // Only the vault changes: no journal, the account store is
                                            // not touched.
                                            auto opened = accounts::vault::SecretVault::open();
                                            opened.put(draft.id, std::move(draft.record));
                                            return opened.try_save();
                                          });
}

void AccountsPane::poll_credential_save() {
  if (saving_credential && !saving_credential->ended()) {
    if (!saving_credential->change().checking && reauth_message != saving_credential_message) {
      reauth_message = std::string(saving_credential_message);
      request_rebuild();
    }
    return;
  }
  if (!saving_credential) {
    return;
  }
  const auto saved = account_change_result(saving_credential->end());
  saving_credential.reset();
  request_rebuild();
  if (!saved) {
    reauth_message = saved.error();
    return;
  }
  vault = accounts::vault::SecretVault::open();
  reauth_id.reset();
  reauth_message.reset();
  reauth_buffer->clear();
}

bool AccountsPane::checking() const {
  const auto checks = [](const std::optional<HeldAccountChange>& change) {
    return change && !change->ended() && change->change().checking;
  };
  return checks(saving) || checks(saving_credential) ||
         std::ranges::any_of(taken_over, [](const auto& change) { return change.change().checking; });
}

void AccountsPane::take_over_changes() {
  const auto owner = SettingsSection(SettingsSection::external_accounts).id();
  for (auto& change : operations->running_of<AccountChange, AccountResult>(owner)) {
    const auto mine = [&](const std::optional<HeldAccountChange>& own) { return own && *own == change; };
    if (is_withdrawn(change.change()) || mine(saving) || mine(removing) || mine(saving_credential) ||
        std::ranges::find(taken_over, change) != taken_over.end()) {
      continue;
    }
    taken_over.push_back(std::move(change));
    taken_over_failure.reset();
    request_rebuild();
  }
}

void AccountsPane::poll_taken_over() {
  for (auto change = taken_over.begin(); change != taken_over.end();) {
    if (!change->ended()) {
      ++change;
      continue;
    }
    if (const auto result = account_change_result(change->end()); !result) {
      taken_over_failure = taken_over_failure_text(change->change().kind, result.error());
    }
    change = taken_over.erase(change);
    reload_accounts();
  }
}

} // namespace settings::panes
