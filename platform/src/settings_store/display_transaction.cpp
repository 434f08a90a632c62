// The simulated compositor over the device's "displays" section:
//   {"transaction": {"id": 3, "state": 1, "deadline": 1796998515000, "reason": "…",
//                    "plan": {<configuration>}, "previous_modes": {"DP-1": {<mode>}, …}},
//    "compositor": {"rejects": true, "reason": "…"}}   (optional: every plan is refused)
// A request stores state 0; the next read applies the plan (the outputs'
// current modes follow it) and waits for a confirmation until the deadline,
// or rejects it. Reads after the deadline restore the previous modes.

#include <settings_store/display_transaction.hpp>

#include "display_config_json.hpp"

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <functional>

namespace settings_store::hardware {
namespace {

namespace states = transaction_state;

constexpr std::string_view compositor_service = "displays";
constexpr std::string_view already_waiting = "Another display change is still being tested.";
constexpr std::string_view not_waiting = "The display change is no longer waiting for an answer.";

// Copies the scalar members out of the stored transaction; the plan and the previous modes stay in
// the JSON, where settle and restore use them. Nullopt means there is no transaction object at
// all.
std::optional<DisplayTransaction> transaction_of(const sim::Json& section) {
  auto found = section.find("transaction");
  if (found == section.end() || !found->is_object()) {
    return std::nullopt;
  }
  DisplayTransaction transaction;
  transaction.state = sim::integer_member<std::uint8_t>(*found, "state").value_or(0);
  transaction.id = sim::integer_member<std::uint64_t>(*found, "id").value_or(0);
  transaction.deadline = sim::integer_member<std::uint64_t>(*found, "deadline");
  transaction.reason = sim::text_member(*found, "reason");
  return transaction;
}

// Sets each output's current mode from `modes` (connector → mode); the
// modes it holds before are returned.
sim::Json swap_current_modes(sim::Json& section, const sim::Json& modes) {
  // Serves both directions: applying a plan, where the result is saved for a later restore, and
  // restoring, where the result is ignored.
  sim::Json before = sim::Json::object();
  auto outputs = section.find("outputs");
  if (outputs == section.end() || !outputs->is_array()) {
    return before;
  }
  for (auto& output : *outputs) {
    auto connector = sim::text_member(output, "connector");
    // An output without a connector, or with no mode given for it, keeps its current mode and is
    // left out of the result, so a restore does not touch it either.
    if (!connector || !modes.contains(*connector) || modes[*connector].is_null()) {
      continue;
    }
    before[*connector] = output.contains("current_mode") ? output["current_mode"] : sim::Json(nullptr);
    output["current_mode"] = modes[*connector];
  }
  return before;
}

// Goes through config_of_json so that a malformed plan entry is skipped just as in a stored
// configuration. Outputs planned without a mode are omitted and keep the one they have.
sim::Json plan_modes(const sim::Json& plan) {
  sim::Json modes = sim::Json::object();
  for (const auto& [connector, entry] : config_of_json(plan).outputs) {
    if (entry.mode) {
      modes[connector] = *entry.mode;
    }
  }
  return modes;
}

// Shared by an expired deadline and an explicit revert. Only current modes go back: "config" needs
// no undoing, since it is written on confirmation alone.
void restore(sim::Json& transaction, sim::Json& section) {
  if (auto previous = transaction.find("previous_modes"); previous != transaction.end()) {
    swap_current_modes(section, *previous);
  }
  transaction["state"] = states::reverted;
}

// Moves the stored transaction to where it stands at `now`.
void settle(sim::Json& section, std::uint64_t now) {
  auto found = section.find("transaction");
  if (found == section.end() || !found->is_object()) {
    return;
  }
  sim::Json& transaction = *found;
  const auto state = sim::integer_member<std::uint8_t>(transaction, "state");
  // One call makes at most one move. A new request becomes rejected or awaiting confirmation here,
  // and its deadline is first compared by a later call.
  if (state == states::requested) {
    const auto compositor = section.value("compositor", sim::Json::object());
    if (sim::flag_member(compositor, "rejects").value_or(false)) {
      transaction["state"] = states::rejected;
      if (auto reason = sim::text_member(compositor, "reason")) {
        transaction["reason"] = *reason;
      }
      return;
    }
    // The swap must come first in this step, because the modes it replaces exist nowhere else once
    // the plan's are written.
    transaction["previous_modes"] = swap_current_modes(section, plan_modes(transaction.value("plan", sim::Json())));
    transaction["state"] = states::awaiting_confirmation;
    // The window starts when the plan is applied, not when it was requested, so a late first read
    // does not shorten the time to answer.
    transaction["deadline"] = now + display_safety_window_ms;
  } else if (state == states::awaiting_confirmation) {
    // The deadline itself already counts as expired: with a deadline of 5000, a call at 4999 still
    // waits and one at 5000 restores. A missing deadline reads as 0 and restores at once.
    if (now >= sim::integer_member<std::uint64_t>(transaction, "deadline").value_or(0)) {
      restore(transaction, section);
    }
  }
}

// Tells whether settle could have work to do. Kept, reverted and rejected are final, which lets
// readers skip the update for them.
bool may_move(const sim::Json& section) {
  auto transaction = transaction_of(section);
  return transaction &&
         (transaction->state == states::requested || transaction->state == states::awaiting_confirmation);
}

// Settles inside a store update and hands back a copy of the section as it stands afterwards, so
// the caller needs no second read. The time is taken before the update, which keeps unix_ms's own
// look at the store out of the callback.
std::expected<sim::Json, std::string> settled_section(std::string_view operation) {
  const auto now = unix_ms();
  sim::Json settled;
  auto updated = sim::device().update(compositor_service, operation, [&](sim::Json& section) -> sim::Result {
    settle(section, now);
    settled = section;
    return {};
  });
  if (!updated) {
    return std::unexpected(updated.error());
  }
  return settled;
}

// Runs `answer` on the transaction waiting for confirmation with this id.
std::expected<void, std::string> answer(std::string_view operation,
                                        const DisplayTransaction& transaction,
                                        const std::function<void(sim::Json& section, sim::Json& stored)>& reply) {
  const auto now = unix_ms();
  return sim::device().update(compositor_service, operation, [&](sim::Json& section) -> sim::Result {
    // Settling first makes an answer that arrives after the deadline fail: the transaction is
    // reverted by then and no longer matches the check below. The id check likewise turns away an
    // answer meant for an earlier transaction.
    settle(section, now);
    auto stored = transaction_of(section);
    if (!stored || stored->id != transaction.id || stored->state != states::awaiting_confirmation) {
      return std::unexpected(std::string(not_waiting));
    }
    // The reply gets a reference into the section, not the copy checked above, so its edits become
    // part of the update.
    reply(section, section["transaction"]);
    return {};
  });
}

} // namespace

// Looks first and updates only if the transaction may move, so ordinary reads cause no store
// update. A failure is dropped here; callers go on to their own read.
void settle_display_transaction() {
  auto section = sim::device().look(compositor_service, "load_transaction");
  if (section && may_move(**section)) {
    (void)settled_section("load_transaction");
  }
}

// Nullopt stands for no transaction as well as for a store that could not be read or updated.
std::optional<DisplayTransaction> DisplayTransaction::load() {
  auto section = sim::device().look(compositor_service, "load_transaction");
  if (!section) {
    return std::nullopt;
  }
  if (!may_move(**section)) {
    return transaction_of(**section);
  }
  auto settled = settled_section("load_transaction");
  return settled ? transaction_of(*settled) : std::nullopt;
}

// Only records the plan as requested; no mode changes until a later call settles it. One
// transaction may be open at a time, and settling first lets an expired one make room for the new
// request.
std::expected<DisplayTransaction, std::string> DisplayTransaction::request(const DisplayConfig& config) {
  const auto now = unix_ms();
  DisplayTransaction created;
  auto updated = sim::device().update(compositor_service, "request", [&](sim::Json& section) -> sim::Result {
    settle(section, now);
    auto stored = transaction_of(section);
    if (stored && (stored->state == states::requested || stored->state == states::awaiting_confirmation)) {
      return std::unexpected(std::string(already_waiting));
    }
    // Ids grow by one from the stored transaction, finished or not: after id 3 comes 4, and the
    // first is 1. This keeps a late answer to the old one from matching.
    created.id = stored ? stored->id + 1 : 1;
    section["transaction"] = sim::Json{{"id", created.id}, {"state", states::requested}, {"plan", config_json(config)}};
    return {};
  });
  if (!updated) {
    return std::unexpected(updated.error());
  }
  return created;
}

// The only step here that commits the plan to "config"; the modes were already applied when the
// transaction was settled.
std::expected<void, std::string> DisplayTransaction::request_confirmation(const DisplayTransaction& transaction) {
  return answer("request_confirmation", transaction, [](sim::Json& section, sim::Json& stored) {
    stored["state"] = states::kept;
    auto plan = stored.value("plan", sim::Json::object());
    // Adding "config" may move the section's members, so `stored` must not be used after this
    // line; the plan was copied out beforehand.
    section["config"] = std::move(plan);
  });
}

std::expected<void, std::string> DisplayTransaction::request_revert(const DisplayTransaction& transaction) {
  return answer("request_revert", transaction, [](sim::Json& section, sim::Json& stored) { restore(stored, section); });
}

std::uint64_t unix_ms() {
  if (auto clock = sim::device().look("time", "unix_ms")) {
    if (auto now = sim::number_member(**clock, "now"); now && std::isfinite(*now) && *now >= 0) {
      return static_cast<std::uint64_t>(std::llround(*now * 1000.0));
    }
  }
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

} // namespace settings_store::hardware
