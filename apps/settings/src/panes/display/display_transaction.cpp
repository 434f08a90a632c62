// The display transaction as the pane follows it: Apply, Keep and Revert
// are calls to the compositor handed over to the program, which answers
// them whatever becomes of the page, and the transaction is watched at every
// sync so that the page follows it.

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

// The compositor is another process: the call runs on a worker, and it
// looks where the compositor took the transaction once it was made.
TransactionEnd call_compositor(const TransactionChange& change) {
  TransactionEnd end;
  if (change.call == TransactionCall::apply) {
    auto requested = hw::DisplayTransaction::request(*change.plan);
    if (!requested) {
      end.call = std::unexpected(std::move(requested.error()));
      return end;
    }
    end.requested = requested->id;
  } else {
    end.looked = true;
    end.before = hw::DisplayTransaction::load();
    if (!end.before) {
      return end;
    }
    end.call = change.call == TransactionCall::keep ? hw::DisplayTransaction::request_confirmation(*end.before)
                                                    : hw::DisplayTransaction::request_revert(*end.before);
  }
  end.after = hw::DisplayTransaction::load();
  return end;
}

// An Apply whose request failed leaves nothing on test.
HeldOutcome apply_outcome(const TransactionEnd& end, StagedDisplay& staging) {
  if (!end.call) {
    staging.applied.reset();
    logging::warn(keys::log_module, "failed to stage display configuration", {{"error", end.call.error()}});
    return std::unexpected(std::string(staging_failed_prefix) + end.call.error());
  }
  if (end.after && end.after->id == end.requested && end.after->state == states::rejected) {
    return std::unexpected(end.after->reason.value_or(std::string(rejected_message)));
  }
  return std::string(applied_message);
}

HeldOutcome answer_outcome(bool keep, const TransactionEnd& end) {
  if (end.looked && !end.before) {
    return std::unexpected(std::string(keep ? nothing_to_keep : nothing_to_revert));
  }
  if (end.call) {
    return std::string(keep ? kept_message : reverted_message);
  }
  // The safety test ended between the look and the keep: the keep did not
  // happen.
  if (keep && end.before && end.before->state == states::awaiting_confirmation && end.after &&
      end.after->id == end.before->id && end.after->state == states::reverted) {
    return std::unexpected(std::string(reverted_message));
  }
  logging::warn(keys::log_module,
                keep ? "failed to confirm display configuration" : "failed to revert display configuration",
                {{"error", end.call.error()}});
  return std::unexpected(std::string(keep ? keep_failed_prefix : revert_failed_prefix) + end.call.error());
}

// The answer of a call once it ended, whatever became of its page; a worker
// that ended without one failed the call.
HeldOutcome
call_outcome(const TransactionChange& change, const StepEnd<TransactionEnd>& ended, StagedDisplay& staging) {
  TransactionEnd end = ended.value_or(TransactionEnd{});
  if (!ended) {
    end.call = std::unexpected(ended.error().reason);
  }
  if (change.call == TransactionCall::apply) {
    return apply_outcome(end, staging);
  }
  return answer_outcome(change.call == TransactionCall::keep, end);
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

// One call at a time: a request for another waits until the running one
// ended, and the compositor then answers it as it stands.
void DisplayPane::handle_transaction(StateDocument& document) {
  if (!transaction_step && take_state_flag(document, keys::apply)) {
    request_transaction();
  }
  if (!transaction_step && take_state_flag(document, keys::keep)) {
    hold_transaction_call(TransactionCall::keep, std::nullopt);
  }
  if (!transaction_step && take_state_flag(document, keys::revert)) {
    hold_transaction_call(TransactionCall::revert, std::nullopt);
  }
}

void DisplayPane::request_transaction() {
  if (!staging->staged) {
    finish_operation(DisplayHandler::transaction, std::unexpected(std::string(nothing_staged)));
    return;
  }
  // What goes on test: what is staged beyond it outlives the test.
  staging->applied = staging->staged;
  hold_transaction_call(TransactionCall::apply, staging->staged);
}

void DisplayPane::hold_transaction_call(TransactionCall call, std::optional<hw::DisplayConfig> plan) {
  TransactionChange change{call, std::move(plan)};
  auto job = [change] { return call_compositor(change); };
  transaction_step =
      operations->hold(record_of(DisplayHandler::transaction),
                       HeldPlan<TransactionChange, TransactionEnd>{
                           displays_section_id(),
                           std::move(change),
                           {},
                           step_on_worker<TransactionEnd>(workers,
                                                          "display-call",
                                                          std::move(job),
                                                          [](WorkerFault fault) {
                                                            TransactionEnd end;
                                                            end.call = std::unexpected(std::move(fault.text));
                                                            return end;
                                                          }),
                           [staging = staging](TransactionChange& change, const StepEnd<TransactionEnd>& end) {
                             return call_outcome(change, end, *staging);
                           }});
  request_rebuild();
}

// The card follows the transaction itself; the call's answer went to its
// record.
void DisplayPane::take_transaction_end() {
  if (transaction_step && transaction_step->ended()) {
    transaction_step.reset();
    request_rebuild();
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
  if (transaction->state <= 3) {
    return;
  }
  take_test_end();
  output_config_values(document, shown_config());
}

void DisplayPane::take_test_end() {
  config = hw::DisplayConfig::load();
  // A value picked while the layout was on test is not the tested one: it
  // stays staged on whichever layout the test left.
  staging->staged = edits_after_test();
  staging->applied.reset();
}

bool DisplayPane::needs_idle_sync() const {
  const bool moving = transaction && transaction->state <= 3;
  return moving || transaction_step.has_value() || brightness_change.has_value();
}

} // namespace settings::panes
