#pragma once
// The External Accounts pane: the mail, calendar, file and Nextcloud accounts
// of the account store, one form to add or edit them, the card that replaces
// a saved password, and the removal confirmation. Requests arrive as
// commands in the account-command cell (from SettingsApp) and as pressed
// buttons in the pane's state document; `sync` serves both.

#include "account_probe/account_prober.hpp"
#include "accounts/account_mutation_journal.hpp"
#include "accounts/account_records.hpp"
#include "cells/settings_cells.hpp"
#include "panes/accounts/account_changes.hpp"
#include "panes/accounts/account_form.hpp"
#include "panes/frame/pane_frame.hpp"
#include "rows/secret_field.hpp"
#include "workers/serial_queue.hpp"

#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>
#include <channel/channel.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/state_document.hpp>
#include <secrets/secret_text.hpp>
#include <widget/wake_cell.hpp>
#include <widget/widget.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view accounts_key_prefix = "settings.accounts.";

// The probe that checks an account against its server; SettingsApp shares
// one with the pane.
using settings::AccountProber;
using settings::SharedAccountProber;
using CheckResult = ProbeResult;

inline constexpr std::string_view save_checking_message = "Checking the account before saving…";
inline constexpr std::string_view no_form_open_message = "no account form is open";
inline constexpr std::string_view reauth_checking_message = "Checking the replacement credential…";
inline constexpr std::string_view reauth_check_stopped_message = "credential check stopped unexpectedly";
// While a change is being written; the window goes on meanwhile.
inline constexpr std::string_view saving_account_message = "Saving the account…";
inline constexpr std::string_view removing_account_message = "Removing the account…";
inline constexpr std::string_view saving_credential_message = "Saving the new credential…";

// A submitted form: the id the check chose and the texts as submitted,
// checked again once the server accepted them.
struct AccountDraft {
  std::string id;
  AccountFormTexts form;
  std::optional<std::string> editing_id;
  AccountKind kind = AccountKind::mail;
};

// A replacement password, in a copy of the account's
// vault record whose other fields stay as they were.
struct ReauthDraft {
  std::string id;
  accounts::vault::SecretRecord record;
};

// The form's texts as they stood when a save was refused; the password only
// by its length, which is all that is kept of it.
struct FormSnapshot {
  std::string display_name;
  std::string email;
  std::string username;
  std::string server_url;
  std::size_t password_length = 0;
  friend bool operator==(const FormSnapshot&, const FormSnapshot&) = default;
};

struct PendingRemoval {
  AccountKind kind = AccountKind::mail;
  std::string id;
};

using TextCell = kavo_ui::WakeCell<std::string>;

class AccountsPane final : public PaneFrame {
public:
  // The lists (after recovery and the legacy import), the sync statuses and
  // the vault of the stores. While a change of an earlier page is still
  // being written (`writes` not idle), its journal is not an interrupted
  // change: the stores are only read.
  static AccountsPane new_pane(const std::shared_ptr<SerialQueue>& writes = nullptr);
  // The given lists and the vault; the sync statuses are not read.
  static AccountsPane with_store(AccountLists lists, bool examples);

  AccountsPane&& with_commands(AccountCommandCell cell) &&;
  AccountsPane&& with_prober(SharedAccountProber shared) &&;
  // The queue that writes the account changes: the window's, shared with
  // its removals, so no two changes of the journal overlap.
  AccountsPane&& with_account_writes(std::shared_ptr<SerialQueue> queue) &&;
  // The changes are held by the window: a page takes over those still
  // running, whoever asked for them.
  AccountsPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Unix seconds now, for the ages of the last syncs: the system clock
  // unless a test gives its own.
  AccountsPane&& with_unix_clock(std::function<std::int64_t()> clock) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "AccountsPane"; }
  bool needs_idle_sync() const override;

  // The test seam: a change the page shows is being written.
  bool writing() const { return saving || removing || saving_credential || !taken_over.empty(); }
  // Whether a connection check it shows still runs.
  bool checking() const;

private:
  // Empties the four form cells and the password.
  void reset_form_fields();
  // Opens the form on the listed account with this id; nothing when no
  // list holds it.
  void start_edit(std::string_view id);
  // Reads the lists, the sync statuses and the vault again; writes nothing.
  void reload_accounts();

  // The page's cards read the fields.
  friend struct AccountsView;

  // The whole page, built from the fields.
  std::unique_ptr<kavo_ui::Widget> view() const override;
  // The removal's confirmation and its Cancel; Escape or a click elsewhere
  // closes it.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;
  // The sync line of each listed account, as the page shows them now.
  std::vector<std::string> sync_lines() const;

  // The changes being checked or written, each answered once it has ended.
  std::shared_ptr<SerialQueue> account_writes = std::make_shared<SerialQueue>();
  std::optional<HeldAccountChange> saving;
  std::optional<HeldAccountChange> removing;
  std::optional<HeldAccountChange> saving_credential;
  // Changes asked for elsewhere (an earlier page, an agent's removal) that
  // this page shows until they end, and the failure of the last that did.
  std::vector<HeldAccountChange> taken_over;
  std::optional<std::string> taken_over_failure;
  AccountLists lists;
  accounts::vault::SecretVault vault;
  // Ids removed through this pane, so a leftover press of their "Remove"
  // asks nothing again.
  std::vector<std::string> removed_ids;
  std::optional<std::string> form_message;
  // The form as it stood when the shown refusal came: the refusal goes once
  // the person changes the form, since it no longer speaks of what is there.
  std::optional<FormSnapshot> refused_form;
  // Why the last removal failed; shown on the page whether or not the form is open.
  std::optional<std::string> removal_message;
  std::optional<std::string> editing_id;
  std::optional<std::string> reauth_message;
  std::optional<std::string> reauth_id;
  std::optional<PendingRemoval> pending_removal;
  TextCell display_name_cell{std::string()};
  TextCell email_cell{std::string()};
  TextCell username_cell{std::string()};
  TextCell server_url_cell{std::string()};
  // The typed passwords, wiped when they change and when the pane goes.
  SecretBuffer password_buffer = std::make_shared<kavo_ui::TextBuffer>();
  SecretBuffer reauth_buffer = std::make_shared<kavo_ui::TextBuffer>();
  AccountCommandCell commands{std::nullopt};
  SharedAccountProber prober = production_account_prober();
  accounts::status::AccountSyncStatusStore statuses;
  // The sync lines of the last sync; their ages move on with the clock.
  std::vector<std::string> shown_sync_lines;
  bool examples = false;
  // A submit asked by a command, with the record it answers.
  std::optional<OperationId> submit_form_requested;
  bool cancel_form_requested = false;
  std::optional<OperationId> submit_reauth_requested;
  bool cancel_reauth_requested = false;
  std::optional<AccountKind> form_kind;
  // Unix seconds now, for the age of the last sync.
  std::function<std::int64_t()> unix_now;

  AccountsPane(AccountLists lists, accounts::status::AccountSyncStatusStore statuses, bool examples);

  void open_add_form(AccountKind kind);
  void serve_command(kavo_ui::StateDocument& document);
  void serve_add_keys(kavo_ui::StateDocument& document);
  void serve_edit_keys(kavo_ui::StateDocument& document);
  void serve_cancel_form(kavo_ui::StateDocument& document);
  void serve_submit_form(kavo_ui::StateDocument& document, kavo_ui::Instant now);
  void serve_reauth_keys(kavo_ui::StateDocument& document);
  void serve_cancel_reauth(kavo_ui::StateDocument& document);
  void serve_submit_reauth(kavo_ui::StateDocument& document, kavo_ui::Instant now);
  // The five texts of the form as typed now.
  AccountFormTexts submitted_form() const;
  FormSnapshot form_snapshot() const;
  // Drops a refusal of the form once the form has changed since it came.
  void follow_refused_form();
  // What a submit asks the server, its deadline from `now`.
  AccountCheck check_of(accounts::Account account,
                        secrets::SecretText credential,
                        kavo_ui::Instant now,
                        std::string_view stopped) const;
  // Queues the change on the account writes as a change the window holds.
  HeldAccountChange write_account_change(AccountChange change, std::move_only_function<AccountResult()> job);
  // Takes over the running changes this page did not ask for, and shows
  // those that ended.
  void take_over_changes();
  void poll_taken_over();
  // The draft checked with its server, then validated again and saved on
  // the account writes, answering `record`.
  void start_account_save(OperationId record, AccountDraft draft, AccountCheck check);
  void poll_account_save();
  void start_removal(PendingRemoval removal);
  void poll_removal();
  // The replacement credential checked, then saved into the vault on the
  // account writes, answering `record`.
  void start_credential_save(OperationId record, ReauthDraft draft, AccountCheck check);
  void poll_credential_save();
  void open_reauth(std::string id);
  void close_reauth();
  void serve_removal(kavo_ui::StateDocument& document);
  void serve_removal_requests(kavo_ui::StateDocument& document);
  // The removal keys that hold a press not yet served.
  std::vector<std::string> pressed_removal_keys(const kavo_ui::StateDocument& document) const;
  void follow_sync_ages();
};

} // namespace settings::panes
