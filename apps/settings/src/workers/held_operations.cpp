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
  // keeps it through its handle. An answer no ticket waits on (its
  // operation was answered by its page) is kept a while; one a ticket waits
  // on stays until the window forgets it.
  std::erase_if(running, [](const auto& entry) { return entry->outcome && entry->operation.empty(); });
  auto unclaimed_answer = [](const auto& entry) { return entry->outcome.has_value() && !entry->claimed; };
  while (std::ranges::count_if(running, unclaimed_answer) > kept_answers) {
    running.erase(std::ranges::find_if(running, unclaimed_answer));
  }
}

HeldEntry HeldOperations::find(std::string_view operation, std::uint64_t from) const {
  if (operation.empty()) {
    return nullptr;
  }
  auto found = std::ranges::find_if(running | std::views::reverse, [&](const auto& entry) {
    return entry->operation == operation && entry->serial >= from && !entry->claimed;
  });
  return found == (running | std::views::reverse).end() ? nullptr : *found;
}

void HeldOperations::claim(const HeldEntry& entry, bool claimed) {
  for (const auto& held : running) {
    if (held == entry) {
      held->claimed = claimed;
    }
  }
}

std::vector<HeldEntry> HeldOperations::running_in(std::string_view owner) const {
  std::vector<HeldEntry> found;
  for (const auto& entry : running) {
    if (entry->owner == owner && !entry->outcome) {
      found.push_back(entry);
    }
  }
  return found;
}

void HeldOperations::forget(const HeldEntry& entry) {
  std::erase_if(running, [&](const auto& held) { return held == entry; });
}

bool HeldOperations::busy() const {
  return std::ranges::any_of(running, [](const auto& entry) { return !entry->outcome; });
}

} // namespace settings
