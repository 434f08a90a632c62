#include "panes/accounts/account_changes.hpp"

#include "accounts/account_change_files.hpp"
#include "section_list/settings_section.hpp"
#include "workers/writes_in_progress.hpp"

#include <array>
#include <utility>

namespace settings::panes {
namespace {

// By the change's kind.
constexpr std::array<std::string_view, 3> thread_names = {
    "kavo-account-save", "kavo-account-remove", "kavo-account-credential"};

} // namespace

AccountResult account_change_result(const StepEnd<AccountResult>& end) {
  if (!end) {
    return std::unexpected(std::string(account_write_lost_message));
  }
  return *end;
}

HeldOutcome account_change_answer(AccountChange& change, const StepEnd<AccountResult>& end) {
  const AccountResult result = account_change_result(end);
  const bool form = change.kind == AccountChange::Kind::save;
  if (change.answer_to) {
    change.answer_to->publish(result ? AccountFormOutcome{AccountFormOutcome::Ended::saved, {}}
                                     : AccountFormOutcome{AccountFormOutcome::Ended::failed,
                                                          std::string(save_failure_prefix) + result.error()});
  }
  if (!result) {
    return std::unexpected(form ? std::string(save_failure_prefix) + result.error() : result.error());
  }
  return std::string();
}

HeldAccountChange hold_account_change(HeldOperations& held,
                                      OperationId record,
                                      const std::shared_ptr<SerialQueue>& writes,
                                      const WorkerStarter& workers,
                                      AccountChange change,
                                      std::move_only_function<AccountResult()> job) {
  const auto name = thread_names.at(static_cast<std::size_t>(change.kind));
  auto written = [job = std::move(job), files = hold_writes(account_change_files())]() mutable { return job(); };
  return held.hold(record,
                   HeldPlan<AccountChange, AccountResult>{
                       std::string(SettingsSection(SettingsSection::external_accounts).id()),
                       std::move(change),
                       {},
                       step_in_queue<AccountResult>(
                           writes,
                           workers,
                           std::string(name),
                           std::move(written),
                           [](const WorkerFault& fault) { return AccountResult(std::unexpected(fault.text)); }),
                       account_change_answer});
}

} // namespace settings::panes
