// The account operations of the root widget: form commands handed to the
// External Accounts pane through the account-command cell, and the removal,
// carried out here. External Accounts is selected first, even when the
// operation is then refused.

#include "app/settings_app.hpp"

#include "accounts/account_removal.hpp"

#include "operations/account_operation.hpp"
#include "operations/operation_json.hpp"

#include <accounts/vault.hpp>
#include <secrets/secret_text.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace settings {
namespace {

using namespace kavo_ui;
namespace op = account_operation;

constexpr std::string_view account_mismatch_message = "operation kind does not match account operation";
constexpr std::string_view unknown_kind_message = "unknown account kind";
constexpr std::string_view check_cancelled_message = "connection check cancelled";
// The flag a failed check is told with.
constexpr std::uint8_t account_check_failure_flag = 1;
constexpr std::string_view check_running_message = "an account connection check is already running";
constexpr std::string_view no_credential_message = "this account has no saved credential; sign in again first";
constexpr std::string_view account_gone_message = "account no longer exists";
constexpr std::string_view unsupported_type_message = "unsupported account type";
// Codes stored with the record when a submit is accepted; report_record gives them back if that
// submit fails.
constexpr std::string_view form_not_saved_code = "account_form_not_saved";
constexpr std::string_view credential_not_saved_code = "account_credential_not_saved";

// The kind ids in the order of their command bytes.
constexpr std::array<std::string_view, 4> account_kind_ids = {"mail", "caldav", "webdav", "nextcloud"};

// Serves only the direct invoke path. The submits made here carry no record id, unlike those of
// start_account_submit, whose end is reported to a ticket.
std::expected<AccountCommand, std::string> effect_command(const AccountOperation& operation) {
  if (std::holds_alternative<op::SubmitForm>(operation)) {
    return AccountCommand{account_command::SubmitForm{}};
  }
  if (std::holds_alternative<op::SubmitReauthentication>(operation)) {
    return AccountCommand{account_command::SubmitReauthentication{}};
  }
  return std::unexpected(std::string(account_mismatch_message));
}

// Covers the classes other than Effect and None. A submit, Test or Remove matches no branch and
// ends in the mismatch error, so nothing is published for it.
std::expected<AccountCommand, std::string> update_command(const AccountOperation& operation) {
  if (const auto* add = std::get_if<op::Add>(&operation)) {
    for (std::size_t i = 0; i < account_kind_ids.size(); ++i) {
      // The position in account_kind_ids becomes the command's byte: "webdav" is found at index 2
      // and gives Add{2}. Reordering the array would change what the receiver is told. The match
      // is exact, so "WebDAV" is an unknown kind.
      if (account_kind_ids[i] == add->kind) {
        return AccountCommand{account_command::Add{static_cast<std::uint8_t>(i)}};
      }
    }
    return std::unexpected(std::string(unknown_kind_message));
  }
  // Open has no command of its own: it becomes the same Edit command as the Edit operation below.
  if (const auto* open = std::get_if<op::Open>(&operation)) {
    return AccountCommand{account_command::Edit{open->id}};
  }
  if (const auto* edit = std::get_if<op::Edit>(&operation)) {
    return AccountCommand{account_command::Edit{edit->id}};
  }
  if (const auto* again = std::get_if<op::Reauthenticate>(&operation)) {
    return AccountCommand{account_command::Reauthenticate{again->id}};
  }
  if (std::holds_alternative<op::CancelForm>(operation)) {
    return AccountCommand{account_command::CancelForm{}};
  }
  if (std::holds_alternative<op::CancelReauthentication>(operation)) {
    return AccountCommand{account_command::CancelReauthentication{}};
  }
  return std::unexpected(std::string(account_mismatch_message));
}

// Expects None to be refused already, since it would be judged here like an update. Under Effect
// only the two submits pass; under other classes everything passes but the submits, Test and
// Remove.
bool is_form_command(const AccountOperation& operation, OperationClass operation_class) {
  if (operation_class == OperationClass::Effect) {
    return std::holds_alternative<op::SubmitForm>(operation) ||
           std::holds_alternative<op::SubmitReauthentication>(operation);
  }
  return !std::holds_alternative<op::SubmitForm>(operation) &&
         !std::holds_alternative<op::SubmitReauthentication>(operation) &&
         !std::holds_alternative<op::Test>(operation) && !std::holds_alternative<op::Remove>(operation);
}

} // namespace

// Checks the account on the caller's thread, then leaves the removal to the account writes'
// worker. Acceptance only means that a record exists; how the removal ended is learned by polling
// its ticket.
StartOutcome SettingsApp::remove_account_operation(OperationTicket ticket, std::string_view id) {
  if (account_recovery) {
    return StartOutcome::rejected(std::string(accounts_recovering_message));
  }
  // Read here so that what cannot be removed is refused at once; the removal
  // itself is written on the account writes' worker, after the changes
  // queued before it, so it never overlaps another change of the journal.
  const auto store = accounts::AccountStore::load();
  const auto* account = store.get(id);
  if (account == nullptr) {
    return StartOutcome::rejected(std::string(account_gone_message));
  }
  // The kind is worked out before a record exists, so an account of a type unknown here is refused
  // outright and never reaches remove_account.
  const auto kind = account_kind_from_type_id(account->type_id);
  if (!kind) {
    return StartOutcome::rejected(std::string(unsupported_type_message));
  }
  // The failure code does more than name the error: report_record compares it with
  // account_removal_failure_code to know that the accounts must be read again, whether the removal
  // succeeded or failed.
  const OperationId record = held_operations->accept(
      std::string(op::kind) + ":" + operation_json(AccountOperation(op::Remove{std::string(id)})),
      std::string(SettingsSection(SettingsSection::external_accounts).id()),
      ticket,
      std::string(account_removal_failure_code));
  (void)panes::hold_account_change(*held_operations,
                                   record,
                                   account_writes,
                                   account_change_workers,
                                   panes::AccountChange{panes::AccountChange::Kind::removal, std::string(id), {}},
                                   [kind = *kind, id = std::string(id)] { return remove_account(kind, id); });
  return StartOutcome::accepted();
}

// Refusals are ordered: a check already running, recovery under way, the account missing, its
// credential missing. The first two come before the store is loaded, so nothing is read from it
// while recovery is pending.
StartOutcome SettingsApp::start_account_check(OperationTicket ticket, std::string_view id) {
  const auto owner = SettingsSection(SettingsSection::external_accounts).id();
  // Allows one check at a time for the whole section, whichever account it is for. The search goes
  // by owner and by the AccountTest and ProbeResult types, so the plan held below must use the
  // same three or a second check would get through.
  if (!held_operations->running_of<AccountTest, ProbeResult>(owner).empty()) {
    return StartOutcome::rejected(std::string(check_running_message));
  }
  if (account_recovery) {
    return StartOutcome::rejected(std::string(accounts_recovering_message));
  }
  const auto store = accounts::AccountStore::load();
  const auto* account = store.get(id);
  if (account == nullptr) {
    return StartOutcome::rejected(std::string(account_gone_message));
  }
  const auto vault = accounts::vault::SecretVault::open();
  // This pointer leads into the local vault, which ends with this function; the job below
  // therefore takes its own SecretText copy.
  const auto* saved = vault.get(id);
  if (saved == nullptr) {
    return StartOutcome::rejected(std::string(no_credential_message));
  }
  const OperationId record =
      held_operations->accept(std::string(op::kind) + ":" + operation_json(AccountOperation(op::Test{std::string(id)})),
                              std::string(owner),
                              ticket,
                              std::string(account_check_failure_code),
                              account_check_failure_flag);
  // Marks the record as one a cancel may end while its step still runs: report_record then answers
  // Cancelled with this text and forgets the record.
  held_operations->drop_on_cancel(record, std::string(check_cancelled_message));
  // The worker owns its copies: the window may drop everything it read.
  auto job = [prober = account_prober, account = *account, secret = secrets::SecretText(saved->secret.view())] {
    return prober->probe(account, secret.view());
  };
  // A fault of the worker is turned into a failed ProbeResult with the fault's text, so it is
  // reported the same way as a check that failed by itself.
  auto fault = [](const WorkerFault& fault) { return ProbeResult(std::unexpected(fault.text)); };
  // Two levels of failure meet here. A step that ended without any result gives the stopped
  // message; otherwise the probe's own result, success or error, is passed on as it is.
  auto answer = [](AccountTest&, const StepEnd<ProbeResult>& end) -> HeldOutcome {
    if (!end) {
      return std::unexpected(std::string(save_check_stopped_message));
    }
    return *end;
  };
  (void)held_operations->hold(
      record,
      HeldPlan<AccountTest, ProbeResult>{
          std::string(owner),
          AccountTest{std::string(id)},
          {},
          step_on_worker<ProbeResult>(account_check_workers, "kavo-account-check", std::move(job), fault),
          answer});
  return StartOutcome::accepted();
}

// Sorts an operation by type and class: removal and check get their own record, submits get a
// record and a command, and the remaining form commands are published and completed at once. A
// payload that cannot be read is refused before the section is selected, so the page stays where
// it was.
StartOutcome SettingsApp::start_account_operation(OperationTicket ticket,
                                                  OperationClass operation_class,
                                                  std::string_view payload,
                                                  OperationExtra extra) {
  auto operation = read_operation<AccountOperation>(payload);
  if (!operation) {
    return StartOutcome::rejected(std::move(operation.error()));
  }
  select_section(SettingsSection::external_accounts);
  if (operation_class == OperationClass::None) {
    return StartOutcome::rejected(std::string(account_mismatch_message));
  }
  // Remove counts only as an Effect. Under another class it falls through to is_form_command,
  // which refuses it; Test below works the same way.
  if (const auto* remove = std::get_if<op::Remove>(&*operation);
      remove != nullptr && operation_class == OperationClass::Effect) {
    return remove_account_operation(ticket, remove->id);
  }
  if (const auto* test = std::get_if<op::Test>(&*operation);
      test != nullptr && operation_class == OperationClass::Effect) {
    return start_account_check(ticket, test->id);
  }
  if (!is_form_command(*operation, operation_class)) {
    return StartOutcome::rejected(std::string(account_mismatch_message));
  }
  if (operation_class == OperationClass::Effect) {
    return start_account_submit(ticket, *operation);
  }
  // The operation is written out as JSON again because invoke_account_operation takes text; it
  // decodes it once more and publishes the command.
  auto outcome = invoke_account_operation(operation_class, operation_json(*operation), extra);
  if (const auto* error = outcome.error_message()) {
    return StartOutcome::rejected(*error);
  }
  // Completed, not accepted: no record was made for this ticket, so nothing is left to poll once
  // the command is in the cell.
  return StartOutcome::completed();
}

// Expects one of the two submits, as is_form_command ensures under Effect; anything else would be
// taken for a reauthentication.
StartOutcome SettingsApp::start_account_submit(OperationTicket ticket, const AccountOperation& operation) {
  const bool form = std::holds_alternative<op::SubmitForm>(operation);
  const auto owner = SettingsSection(SettingsSection::external_accounts).id();
  // The record must exist before the command is published, because the command carries its id and
  // that id ties the outcome of the save to the ticket.
  const OperationId record =
      held_operations->accept(std::string(op::kind) + ":" + operation_json(operation),
                              std::string(owner),
                              ticket,
                              std::string(form ? form_not_saved_code : credential_not_saved_code));
  // Until the command is taken from the cell, withdraw_request can still clear it, and a cancel
  // then ends the record as cancelled.
  account_commands.publish(form ? AccountCommand{account_command::SubmitForm{record}}
                                : AccountCommand{account_command::SubmitReauthentication{record}});
  return StartOutcome::accepted();
}

// Publishes a command without a ticket or record, so the caller learns that it was handed over,
// not how it ended. Test and Remove are refused here under every class.
InvokeOutcome SettingsApp::invoke_account_operation(OperationClass operation_class,
                                                    std::string_view payload,
                                                    [[maybe_unused]] OperationExtra extra) {
  auto operation = read_operation<AccountOperation>(payload);
  if (!operation) {
    return InvokeOutcome::error(std::move(operation.error()));
  }
  select_section(SettingsSection::external_accounts);
  if (operation_class == OperationClass::None) {
    return InvokeOutcome::error(std::string(account_mismatch_message));
  }
  // The class picks the table: SubmitForm as an Effect gives a command, while Open as an Effect
  // gives the mismatch error.
  auto command = operation_class == OperationClass::Effect ? effect_command(*operation) : update_command(*operation);
  if (!command) {
    return InvokeOutcome::error(std::move(command.error()));
  }
  account_commands.publish(std::move(*command));
  return InvokeOutcome::handled(true);
}

} // namespace settings
