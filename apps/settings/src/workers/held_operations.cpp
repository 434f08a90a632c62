#include "workers/held_operations.hpp"

#include <algorithm>
#include <ranges>

namespace settings {
namespace {

constexpr std::ptrdiff_t kept_answers = 16;

} // namespace

void held_detail::Entry::advance() {
  if (outcome) {
    return;
  }
  if (step_started) {
    take_step_result();
    return;
  }
  auto written = file_writer::outcome_of(writes);
  if (!written) {
    return;
  }
  if (!*written) {
    end_without_step(StepNotRun{StepNotRun::Why::write_failed, written->error()});
    return;
  }
  start_step();
  // A step that answered at once (no thread) ends here.
  take_step_result();
}

void HeldOperations::advance() {
  // A step's settle may hold nothing new, but keep the walk safe anyway.
  const auto entries = running;
  for (const auto& entry : entries) {
    entry->advance();
  }
  // Ended changes nobody answers for are done with; a page that holds one
  // keeps it through its handle. An answer nobody took is kept a while.
  std::erase_if(running, [](const auto& entry) { return entry->outcome && entry->operation.empty(); });
  while (std::ranges::count_if(running, [](const auto& entry) { return entry->outcome.has_value(); }) > kept_answers) {
    running.erase(std::ranges::find_if(running, [](const auto& entry) { return entry->outcome.has_value(); }));
  }
}

HeldEntry HeldOperations::find(std::string_view operation) const {
  if (operation.empty()) {
    return nullptr;
  }
  auto found = std::ranges::find_if(running | std::views::reverse,
                                    [&](const auto& entry) { return entry->operation == operation; });
  return found == (running | std::views::reverse).end() ? nullptr : *found;
}

void HeldOperations::forget(const HeldEntry& entry) {
  std::erase_if(running, [&](const auto& held) { return held == entry; });
}

bool HeldOperations::busy() const {
  return std::ranges::any_of(running, [](const auto& entry) { return !entry->outcome; });
}

} // namespace settings
