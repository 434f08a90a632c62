// The resource-operation entry points of SettingsApp: starting an operation,
// and polling how a started one ended.

#include "app/settings_app.hpp"

#include "operations/account_operation.hpp"
#include "operations/agent_provider_operation.hpp"
#include "operations/operation_text.hpp"

#include <kavo_ui/setting_failure.hpp>

#include <algorithm>

namespace settings {
namespace {

using namespace kavo_ui;

constexpr std::size_t kept_ended_at_start = 16;

bool is_device_local_kind(std::string_view kind) {
  return std::ranges::find(device_local_kinds, kind) != device_local_kinds.end();
}

} // namespace

StartOutcome SettingsApp::start_resource_operation_with_document(OperationTicket ticket,
                                                                 OperationClass operation_class,
                                                                 std::string_view kind,
                                                                 std::string_view payload,
                                                                 OperationExtra extra) {
  if (operation_class == OperationClass::Effect && is_device_local_kind(kind)) {
    auto accepted = run_device_local_operation(ticket, operation_class, kind, payload);
    if (!accepted) {
      return StartOutcome::rejected(std::move(accepted.error()));
    }
    return StartOutcome::accepted();
  }
  if (kind == account_operation::kind) {
    return start_account_operation(ticket, operation_class, payload, extra);
  }
  if (kind == agent_provider_operation::kind) {
    return start_provider_operation(ticket, operation_class, payload);
  }
  // Children first, then invoke_resource_operation.
  StartOutcome started = Widget::start_resource_operation(ticket, operation_class, kind, payload, extra);
  if (std::holds_alternative<OperationAccepted>(started.value)) {
    if (auto ended = Widget::poll_resource_operation(ticket, false, extra)) {
      if (ended_at_start.size() == kept_ended_at_start) {
        ended_at_start.erase(ended_at_start.begin());
      }
      ended_at_start.push_back(std::move(*ended));
    }
  }
  return started;
}

std::optional<CompletionRecord> SettingsApp::report_record(OperationId id, bool cancel) {
  // Records move on at the window's sync, so the page shows an end before
  // its answer is given.
  const OperationTicket ticket = *held_operations->ticket_of(id);
  if (auto answer = held_operations->answer(id)) {
    std::optional<CompletionRecord> record;
    if (held_operations->cancelled(id)) {
      record = CompletionRecord{ticket, CompletionRecord::Cancelled{std::string(operation_cancelled_message)}};
    } else if (*answer) {
      record = CompletionRecord{ticket, CompletionRecord::Succeeded{{}, std::nullopt, std::move(**answer)}};
    } else {
      record = CompletionRecord{ticket,
                                CompletionRecord::Failed{held_operations->failure_code(id),
                                                         std::move(answer->error()),
                                                         std::nullopt,
                                                         held_operations->failure_flag(id)}};
    }
    // The page shows it before its record goes.
    show_ended_applied_operations();
    // An account removed, or not: the accounts are read again. The page
    // that saves a form or credential reads them itself, and a check
    // changes nothing.
    if (held_operations->failure_code(id) == account_removal_failure_code) {
      reload_accounts();
      rebuild();
    }
    held_operations->forget(id);
    return record;
  }
  // A cancel ends a running step that changes nothing (a connection check;
  // its worker runs on, its result dropped with the record).
  if (auto dropped = cancel ? held_operations->dropped_by_cancel(id) : std::nullopt) {
    held_operations->forget(id);
    return CompletionRecord{ticket, CompletionRecord::Cancelled{std::move(*dropped)}};
  }
  // Else a cancel ends only what has not really started: a request still in
  // its cell, or one that waits for a person's confirmation.
  if (cancel && held_operations->with_page(id)) {
    const bool untaken = withdraw_request();
    if (untaken || held_operations->awaiting_confirmation(id)) {
      held_operations->forget(id);
      return CompletionRecord{ticket, CompletionRecord::Cancelled{std::string(operation_cancelled_message)}};
    }
  }
  return std::nullopt;
}

std::optional<CompletionRecord>
SettingsApp::poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra extra) {
  if (const OperationId id = held_operations->of_ticket(ticket); id != no_operation) {
    return report_record(id, cancel);
  }
  if (auto ended = std::ranges::find(ended_at_start, ticket, &CompletionRecord::ticket);
      ended != ended_at_start.end()) {
    CompletionRecord record = std::move(*ended);
    ended_at_start.erase(ended);
    return record;
  }
  if (!app_shell) {
    return std::nullopt;
  }
  return Widget::poll_resource_operation(ticket, cancel, extra);
}

} // namespace settings
