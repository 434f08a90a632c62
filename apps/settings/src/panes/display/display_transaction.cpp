// The display transaction as the pane follows it: Apply, Keep and Revert
// hand the staged configuration to the compositor, once per running
// operation, and the transaction is watched at every sync so that the page
// and the operation that caused a change follow it.

#include "actions/state_values.hpp"
#include "panes/display/display_keys.hpp"
#include "panes/display/display_pane.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/widgets/control.hpp>
#include <logging/log.hpp>

namespace settings::panes {
namespace {

namespace hw = settings_store::hardware;
namespace keys = display_keys;
namespace states = hw::transaction_state;
using kavo_ui::StateDocument;

constexpr std::string_view nothing_staged = "There are no staged display changes to apply.";
constexpr std::string_view staging_failed_prefix = "Display configuration could not be staged: ";
constexpr std::string_view nothing_to_keep = "There is no display transaction to keep.";
constexpr std::string_view keep_failed_prefix = "Display configuration could not be kept: ";
constexpr std::string_view nothing_to_revert = "There is no display transaction to revert.";
constexpr std::string_view revert_failed_prefix = "Display configuration could not be reverted: ";
constexpr std::string_view applied_message =
    "Display changes applied. Keep or revert them before the safety test ends.";
constexpr std::string_view kept_message = "Display changes kept.";
constexpr std::string_view reverted_message = "Display changes reverted.";
constexpr std::string_view rejected_message = "Display configuration was rejected.";

template <class T> bool runs(const std::optional<DisplayOperation>& running) {
  return running && std::holds_alternative<T>(*running);
}

} // namespace

// A kept or reverted transaction keeps its deadline: counting down to it
// would change the page every second for nothing it shows.
std::uint64_t display_countdown(const std::optional<hw::DisplayTransaction>& transaction, std::uint64_t now_ms) {
  if (!transaction || transaction->state != states::awaiting_confirmation || !transaction->deadline ||
      *transaction->deadline <= now_ms) {
    return 0;
  }
  return (*transaction->deadline - now_ms + 999) / 1000;
}

// The call is made once per running operation; without a status to follow,
// once per press.
bool DisplayPane::first_call_for_running() {
  auto running = running_operation_text();
  if (!running) {
    return true;
  }
  if (called_for == *running) {
    return false;
  }
  called_for = std::move(running);
  return true;
}

void DisplayPane::forget_finished_call() {
  if (!called_for) {
    return;
  }
  if (running_operation_text() != called_for) {
    called_for.reset();
  }
}

void DisplayPane::handle_transaction(StateDocument& document) {
  if (take_state_flag(document, keys::apply) && first_call_for_running()) {
    request_transaction();
  }
  if (take_state_flag(document, keys::keep) && first_call_for_running()) {
    answer_transaction(true);
  }
  if (take_state_flag(document, keys::revert) && first_call_for_running()) {
    answer_transaction(false);
  }
}

void DisplayPane::request_transaction() {
  if (!staged) {
    finish_operation(DisplayHandler::transaction, std::unexpected(std::string(nothing_staged)));
    return;
  }
  auto requested = hw::DisplayTransaction::request(*staged);
  if (!requested) {
    logging::warn(keys::log_module, "failed to stage display configuration", {{"error", requested.error()}});
    finish_operation(DisplayHandler::transaction,
                     std::unexpected(std::string(staging_failed_prefix) + requested.error()));
    return;
  }
  requested_transaction = requested->id;
  applied = staged;
}

void DisplayPane::answer_transaction(bool keep) {
  auto stored = hw::DisplayTransaction::load();
  if (!stored) {
    finish_operation(DisplayHandler::transaction,
                     std::unexpected(std::string(keep ? nothing_to_keep : nothing_to_revert)));
    return;
  }
  auto answered =
      keep ? hw::DisplayTransaction::request_confirmation(*stored) : hw::DisplayTransaction::request_revert(*stored);
  if (!answered) {
    logging::warn(keys::log_module,
                  keep ? "failed to confirm display configuration" : "failed to revert display configuration",
                  {{"error", answered.error()}});
    finish_operation(DisplayHandler::transaction,
                     std::unexpected(std::string(keep ? keep_failed_prefix : revert_failed_prefix) + answered.error()));
  }
}

void DisplayPane::show_countdown(std::uint64_t countdown) {
  if (countdown == shown_countdown) {
    return;
  }
  shown_countdown = countdown;
  (void)kavo_ui::LocalState<std::string>::write(*countdown_line, keep_prompt_text(countdown));
}

void DisplayPane::take_snapshot_of_step() {
  look_at_snapshot(true);
  auto probed = load_display_outputs();
  const auto connectors = [](const std::vector<DisplayOutput>& list) {
    std::vector<std::string> names;
    for (const auto& output : list) {
      names.push_back(output.connector);
    }
    return names;
  };
  // An output that came or went at the same moment needs its controls set.
  refresh_pending = refresh_pending || connectors(probed) != connectors(outputs);
  outputs = std::move(probed);
}

// Only the line shows the countdown: the page is built again for a step of
// the transaction, never for a second that passed.
void DisplayPane::poll_transaction(StateDocument& document, std::uint64_t now_ms) {
  forget_finished_call();
  transaction = hw::DisplayTransaction::load();
  show_countdown(display_countdown(transaction, now_ms));
  if (!transaction) {
    return;
  }
  const auto seen = std::pair(transaction->state, transaction->id);
  if (last_transaction == seen) {
    return;
  }
  last_transaction = seen;
  request_rebuild();
  take_snapshot_of_step();
  const auto running = running_operation();
  if (transaction->state == states::awaiting_confirmation) {
    if (runs<display_operation::Apply>(running) && requested_transaction == transaction->id) {
      finish_operation(DisplayHandler::transaction, std::string(applied_message));
    }
    return;
  }
  if (transaction->state <= 3) {
    return;
  }
  config = hw::DisplayConfig::load();
  // A value picked while the layout was on test is not the tested one: it
  // stays staged on whichever layout the test left.
  staged = edits_after_test();
  applied.reset();
  output_config_values(document, shown_config());
  switch (transaction->state) {
  case states::kept:
    finish_operation(DisplayHandler::transaction, std::string(kept_message));
    break;
  case states::reverted:
    // A keep that came too late did not happen.
    finish_operation(DisplayHandler::transaction,
                     runs<display_operation::Confirm>(running)
                         ? OperationResult(std::unexpected(std::string(reverted_message)))
                         : OperationResult(std::string(reverted_message)));
    break;
  case states::rejected:
    finish_operation(DisplayHandler::transaction,
                     std::unexpected(transaction->reason.value_or(std::string(rejected_message))));
    break;
  default:
    break;
  }
}

bool DisplayPane::needs_idle_sync() const {
  const bool moving = transaction && transaction->state <= 3;
  const auto running = running_operation();
  return moving || (running && display_handler_of(*running) == DisplayHandler::transaction);
}

} // namespace settings::panes
