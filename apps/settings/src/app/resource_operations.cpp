// The resource-operation entry points of SettingsApp: starting an operation,
// and polling how a started one ended.

#include "app/settings_app.hpp"

#include "operations/account_operation.hpp"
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
    auto accepted = run_device_local_operation(operation_class, kind, payload);
    if (!accepted) {
      return StartOutcome::rejected(std::move(accepted.error()));
    }
    busy = true;
    busy_ticket = ticket;
    return StartOutcome::accepted();
  }
  if (kind == account_operation::kind) {
    return start_account_operation(ticket, operation_class, payload, extra);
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

void SettingsApp::clear_busy() {
  if (running_held != nullptr && running_held->outcome) {
    held_operations->forget(running_held);
  } else if (running_held != nullptr) {
    // Answered by its page while still running: kept as any held change is.
    held_operations->claim(running_held, false);
  }
  busy = false;
  running_operation.reset();
  hand_off_section.reset();
  held_from = 0;
  running_held = nullptr;
  operation_status.publish(OperationStatus::idle());
}

namespace {

// The record of an ended status of the operation with this text; none
// while it runs or saves.
std::optional<CompletionRecord>
ended_record(OperationTicket ticket, const OperationStatus& status, const std::string& text) {
  if (const auto* done = std::get_if<operation_status::Succeeded>(&status.value); done && done->operation == text) {
    return CompletionRecord{ticket, CompletionRecord::Succeeded{{}, std::nullopt, done->message}};
  }
  if (const auto* failed = std::get_if<operation_status::Failed>(&status.value); failed && failed->operation == text) {
    return CompletionRecord{
        ticket, CompletionRecord::Failed{std::string(device_local_failure_code), failed->message, std::nullopt, 0}};
  }
  return std::nullopt;
}

// How a set-aside operation ended: its writes, or the window's hold on it.
std::optional<OperationStatus> parked_status(const OperationStatus& status, const std::string& text) {
  const auto* saving = std::get_if<operation_status::Saving>(&status.value);
  if (saving == nullptr) {
    return status;
  }
  auto written = file_writer::outcome_of(saving->writes);
  if (!written) {
    return std::nullopt;
  }
  if (*written) {
    return OperationStatus::succeeded(text, saving->message);
  }
  return OperationStatus::failed(text, std::string(kavo_ui::setting_not_saved_prefix) + written->error());
}

std::optional<OperationStatus> parked_status(const HeldEntry& entry, const std::string& text) {
  if (!entry->outcome) {
    return std::nullopt;
  }
  if (*entry->outcome) {
    return OperationStatus::succeeded(text, **entry->outcome);
  }
  return OperationStatus::failed(text, entry->outcome->error());
}

} // namespace

std::optional<CompletionRecord> SettingsApp::report_parked(OperationTicket ticket) {
  auto found = std::ranges::find(parked, ticket, &Parked::ticket);
  held_operations->advance();
  std::optional<OperationStatus> ended;
  std::string text;
  std::visit(
      [&](const auto& waits) {
        if constexpr (std::is_same_v<std::decay_t<decltype(waits)>, HeldEntry>) {
          text = waits->operation;
        } else {
          text = *waits.operation();
        }
        ended = parked_status(waits, text);
      },
      found->waits);
  if (!ended) {
    return std::nullopt;
  }
  if (const auto* entry = std::get_if<HeldEntry>(&found->waits)) {
    held_operations->forget(*entry);
  }
  // An operation applied here has no pane to put its values back: the page
  // reads the files again, as they are stored.
  if (found->applied_here && ended->tag() == OperationStatus::Tag::failed) {
    structure_changed = true;
    rebuild();
  }
  parked.erase(found);
  return ended_record(ticket, *ended, text);
}

std::optional<CompletionRecord> SettingsApp::report_outcome(OperationTicket ticket, bool cancel) {
  settle_saving_operation();
  answer_held_operation();
  const OperationStatus status = operation_status.snapshot();
  const std::string& text = *running_operation;
  if (auto ended = ended_record(ticket, status, text)) {
    clear_busy();
    return ended;
  }
  // A cancel ends only what has not really started: a request still in its
  // cell, or one that waits for a person's confirmation.
  if (cancel && hand_off_section && status.is_running(text)) {
    const bool untaken = withdraw_request();
    if (untaken || status.awaits_confirmation(text)) {
      clear_busy();
      return CompletionRecord{ticket, CompletionRecord::Cancelled{std::string(operation_cancelled_message)}};
    }
  }
  return std::nullopt;
}

std::optional<CompletionRecord>
SettingsApp::poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra extra) {
  if (busy && ticket == busy_ticket && running_operation) {
    return report_outcome(ticket, cancel);
  }
  if (std::ranges::find(parked, ticket, &Parked::ticket) != parked.end()) {
    return report_parked(ticket);
  }
  if (std::ranges::find(account_removals, ticket, &PendingAccountRemoval::ticket) != account_removals.end()) {
    return poll_account_removal(ticket);
  }
  if (pending_account_check && ticket == pending_account_check->ticket) {
    return poll_account_check(ticket, cancel);
  }
  if (pending_form_save && std::ranges::find(pending_form_save->tickets, ticket) != pending_form_save->tickets.end()) {
    return poll_form_save(ticket, cancel);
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
