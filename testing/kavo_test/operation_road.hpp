#pragma once
// Carries an operation the way an agent's request travels and runs the test
// driver's frames until it ends: started on the root with the driver's
// entry point, or invoked through the action road.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kavo_test {

// Puts a fresh action road in the driver's loop, the road the agent bridge
// serves and bound controls take.
inline kavo_ui::ActionRoad& install_action_road(kavo_ui::testing::Driver& driver) {
  auto installed = std::make_unique<kavo_ui::ActionRoad>();
  kavo_ui::ActionRoad& road = *installed;
  driver.loop().set_invocation_road(std::move(installed));
  return road;
}

// How long to keep running frames for an operation's end: at most `frames`
// frames, and with `worker_wakes`, when no frame is due, a wait for the wake
// a worker (or a watched command's end) sends with its result.
struct Patience {
  int frames = 8;
  bool worker_wakes = false;
};

// The action road takes a set-setting in the frame after a new pane's
// first sync: more frames than an operation on the root.
inline constexpr Patience road_patience{16};

// For an operation a pane carries out on a worker: never waits on the clock.
inline constexpr Patience worker_patience{64, true};

// Runs frames until `poll` answers (it is asked before each frame and
// after the last one); none when it never did.
template <class Poll> auto poll_frames(kavo_ui::testing::Driver& driver, Poll poll, Patience patience) {
  for (int frame = 0; frame < patience.frames; ++frame) {
    if (auto answer = poll()) {
      return answer;
    }
    if (patience.worker_wakes && frame > 0 && driver.pump() == 0 && !wait_for_wake(driver)) {
      break;
    }
    driver.run_frame();
  }
  return poll();
}

// Starts the operation on the root and reports its end as a text:
// "succeeded: <output>", "failed: <message>", "rejected: <message>",
// "ended otherwise", "not accepted" or "still running".
inline std::string run_operation(kavo_ui::testing::Driver& driver,
                                 kavo_ui::OperationTicket ticket,
                                 kavo_ui::OperationClass operation_class,
                                 std::string_view kind,
                                 std::string_view payload,
                                 Patience patience = {}) {
  auto started = driver.start(ticket, operation_class, kind, payload);
  if (const auto* rejected = std::get_if<kavo_ui::OperationRejected>(&started.value)) {
    return "rejected: " + rejected->message;
  }
  if (started != kavo_ui::StartOutcome::accepted()) {
    return "not accepted";
  }
  // The first poll comes after a frame: the pane takes the request in one.
  driver.run_frame();
  auto record = poll_frames(
      driver, [&] { return driver.poll(ticket); }, patience);
  if (!record) {
    return "still running";
  }
  if (const auto* done = std::get_if<kavo_ui::CompletionRecord::Succeeded>(&record->outcome)) {
    return "succeeded: " + done->output;
  }
  if (const auto* failed = std::get_if<kavo_ui::CompletionRecord::Failed>(&record->outcome)) {
    return "failed: " + failed->message;
  }
  return "ended otherwise";
}

// The section's published action, encoded by its own spec, run as an
// effect operation with `run_operation`.
inline std::string run_published_action(kavo_ui::testing::Driver& driver,
                                        const kavo_actions::Resource& section,
                                        std::string_view action,
                                        const nlohmann::ordered_json& args,
                                        std::uint64_t ticket_number,
                                        Patience patience = {}) {
  const auto* spec = section.find_action(action);
  if (spec == nullptr) {
    return "no such action";
  }
  auto encoded = spec->encode(kavo_actions::ActionArgs{args});
  return run_operation(driver,
                       kavo_ui::testing::Driver::ticket(ticket_number),
                       kavo_ui::OperationClass::Effect,
                       encoded.operation_type,
                       encoded.payload,
                       patience);
}

// The person takes in a page an agent opened: a pause, then they move the
// pointer, so what they press and type next is aimed at that page (the
// window holds it back until then).
inline void look_at_agents_page(kavo_ui::testing::Driver& driver) {
  driver.advance(kavo_ui::person_pause);
  driver.move_pointer(kavo_ui::Point{1, 1});
}

// An agent's invocation through the action road, with frames run until it
// ends and the page then settled. An error for a refusal before anything
// ran, or for no outcome in time.
inline std::expected<kavo_ui::RoadOutcome, std::string> invoke_on_road(kavo_ui::testing::Driver& driver,
                                                                       kavo_ui::ActionRoad& road,
                                                                       std::string_view resource,
                                                                       std::string_view action,
                                                                       kavo_actions::ActionArgs args = {},
                                                                       Patience patience = road_patience) {
  auto ticket = road.invoke(driver.loop(), resource, action, std::move(args));
  if (!ticket) {
    return std::unexpected(ticket.error().display());
  }
  std::string error;
  auto outcome = poll_frames(
      driver,
      [&]() -> std::optional<kavo_ui::RoadOutcome> {
        auto polled = road.poll(driver.loop(), *ticket, false);
        if (!polled) {
          error = polled.error();
          return kavo_ui::RoadOutcome{};
        }
        return *polled;
      },
      patience);
  if (!error.empty()) {
    return std::unexpected(error);
  }
  if (!outcome) {
    return std::unexpected("no outcome");
  }
  driver.pump();
  return *outcome;
}

// Runs frames until the road's invocation ends, and between frames with
// nothing to do waits for the wake a pane's worker sends after its result;
// the page is settled afterwards. None when it has not ended after `frames`
// rounds.
inline std::optional<kavo_ui::RoadOutcome> await_road_outcome(kavo_ui::testing::Driver& driver,
                                                              kavo_ui::ActionRoad& road,
                                                              std::string_view ticket,
                                                              int frames = 64) {
  for (int frame = 0; frame < frames; ++frame) {
    auto outcome = road.poll(driver.loop(), ticket, false);
    if (outcome && *outcome) {
      driver.pump();
      return **outcome;
    }
    if (driver.pump() == 0 && !wait_for_wake(driver)) {
      break;
    }
  }
  return std::nullopt;
}

// The ticket's outcome once it has ended; none while it runs. No frame runs.
inline std::optional<kavo_ui::RoadOutcome>
peek_outcome(kavo_ui::testing::Driver& driver, kavo_ui::ActionRoad& road, std::string_view ticket) {
  auto outcome = road.poll(driver.loop(), ticket, false);
  return outcome ? *outcome : std::nullopt;
}

// "<kind>: <message>" once the ticket has ended, frames and workers run
// meanwhile; "no outcome" when it has not ended in time.
inline std::string
outcome_text(kavo_ui::testing::Driver& driver, kavo_ui::ActionRoad& road, std::string_view ticket, Patience patience) {
  auto outcome = poll_frames(
      driver, [&] { return peek_outcome(driver, road, ticket); }, patience);
  if (!outcome) {
    return "no outcome";
  }
  return std::string(kavo_ui::outcome_kind_name(outcome->kind)) + ": " + outcome->message;
}

} // namespace kavo_test
