// Printing over the device's "printers" section:
//   {"queues": [{"name": "Office_Laser", "state": "ready", "is_default": true, "accepting_jobs": true,
//                "reasons": [], "message": "…", "live_details": true,
//                "supplies": [{"name": "Black toner", "level": 64}]}, …],
//    "jobs": [{"id": "42", "name": "report.pdf", "user": "alex", "printer": "Office_Laser",
//              "state": "held", "size_bytes": 182044, "impressions_completed": 0, "impressions_total": 4,
//              "reasons": ["job-hold-until-specified"]}, …],
//    "discovered": [{"id": "ipps://…", "name": "Lobby Printer", "info": "…"}, …],
//    "scanners": [{"device": "airscan:e0:…", "name": "…"}, …],
//    "discover_delay_ms": 0, "scanners_delay_ms": 0}
// A queue needs its "name", a job its "id", a discovered printer its "id" and
// "name", a scanner its "device" and "name"; the other members have defaults.
// The two delays make a search or a status read take that long, so a person
// can watch the page while it waits. A queue added for a discovered printer
// keeps the printer's address as "uri".

#include <os_actions/printing.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <thread>

namespace os_actions::printing {
namespace {

// Keeps the printer queues, print jobs, discovered printers and scanners as JSON in the device
// store and hands them out as typed values. The readers fetch the section and pass one converter
// per entry kind to sim::list_member. The changes run inside the store's update: update_queue and
// update_job find the entry by name or id, turn a missing one into an error and hand the live
// entry to a small callback. States are stored as text, so the two name tables must stay in the
// order of their enumerations.
constexpr std::string_view service = "printers";
constexpr std::int64_t longest_delay_ms = 10000;
constexpr std::string_view paused_reason = "paused";
constexpr std::string_view paused_message = "Paused";

// The JSON names of the states, indexed by the enumerations' values.
constexpr std::array<std::string_view, 4> queue_state_names = {"ready", "printing", "paused", "offline"};
// "unrecognised" is an accepted stored name: such a job can be read, yet update_job refuses to
// change it.
constexpr std::array<std::string_view, 8> job_state_names = {
    "waiting", "held", "printing", "stopped", "canceled", "failed", "completed", "unrecognised"};

// The index of the entry's "state" in `names`, `fallback` when absent; none for an unknown name.
std::optional<std::size_t>
state_index(const sim::Json& entry, std::span<const std::string_view> names, std::optional<std::size_t> fallback) {
  auto name = sim::text_member(entry, "state");
  // Callers pass 0 to read a missing state as the first name in the table, or nullopt when they
  // must not assume one.
  if (!name) {
    return fallback;
  }
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == *name) {
      return index;
    }
  }
  return std::nullopt;
}

// Nullopt means that the queue reports no supply list, while an empty vector means that a list is
// there without a usable entry. Entries without a name are skipped one by one and do not spoil the
// rest.
std::optional<std::vector<PrinterSupply>> supplies_of(const sim::Json& entry) {
  auto found = entry.find("supplies");
  if (found == entry.end() || !found->is_array()) {
    return std::nullopt;
  }
  std::vector<PrinterSupply> supplies;
  for (const auto& supply : *found) {
    if (auto name = supply.is_object() ? sim::text_member(supply, "name") : std::nullopt) {
      supplies.push_back({std::move(*name), sim::integer_member<std::uint8_t>(supply, "level")});
    }
  }
  return supplies;
}

// Gives nullopt for an entry without a usable name or with an unknown state. A missing state is
// index 0, "ready", and a queue accepts jobs unless its entry says otherwise.
std::optional<PrintQueue> queue_of(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  auto state = state_index(entry, queue_state_names, 0);
  if (!name || name->empty() || !state) {
    return std::nullopt;
  }
  PrintQueue queue;
  queue.name = std::move(*name);
  queue.reasons = sim::text_list_member(entry, "reasons");
  queue.supplies = supplies_of(entry);
  queue.live_details = sim::flag_member(entry, "live_details").value_or(false);
  queue.message = sim::text_member(entry, "message");
  queue.is_default = sim::flag_member(entry, "is_default").value_or(false);
  queue.accepting_jobs = sim::flag_member(entry, "accepting_jobs").value_or(true);
  queue.state = static_cast<QueueState>(*state);
  return queue;
}

// Only the id is required. The impression counts stay optional, so that progress_percent can tell
// an unknown count from zero, whereas a missing size becomes 0.
std::optional<PrintJob> job_of(const sim::Json& entry) {
  auto id = sim::text_member(entry, "id");
  // With nullopt as the fallback, state_index gives none both for a missing state and for an
  // unknown one. The contains test separates them: only a state that is present but not in the
  // table rejects the job.
  if (!id || id->empty() || (entry.contains("state") && !state_index(entry, job_state_names, std::nullopt))) {
    return std::nullopt;
  }
  PrintJob job;
  job.id = std::move(*id);
  job.name = sim::text_member(entry, "name").value_or("");
  job.user = sim::text_member(entry, "user").value_or("");
  job.printer = sim::text_member(entry, "printer").value_or("");
  job.reasons = sim::text_list_member(entry, "reasons");
  job.impressions_completed = sim::integer_member<std::uint32_t>(entry, "impressions_completed");
  job.impressions_total = sim::integer_member<std::uint32_t>(entry, "impressions_total");
  job.size_bytes = sim::integer_member<std::uint64_t>(entry, "size_bytes").value_or(0);
  // Without a stored state the job keeps the one that PrintJob starts with.
  if (auto state = state_index(entry, job_state_names, std::nullopt)) {
    job.state = static_cast<JobState>(*state);
  }
  return job;
}

// The id must not be empty, because add_driverless looks the printer up by it. An empty name is
// accepted here.
std::optional<DiscoveredPrinter> discovered_of(const sim::Json& entry) {
  auto id = sim::text_member(entry, "id");
  auto name = sim::text_member(entry, "name");
  if (!id || id->empty() || !name) {
    return std::nullopt;
  }
  return DiscoveredPrinter{std::move(*id), std::move(*name), sim::text_member(entry, "info")};
}

std::optional<Scanner> scanner_of(const sim::Json& entry) {
  auto device = sim::text_member(entry, "device");
  auto name = sim::text_member(entry, "name");
  if (!device || device->empty() || !name) {
    return std::nullopt;
  }
  return Scanner{std::move(*device), std::move(*name)};
}

// Blocks the calling thread for the configured time. A missing, zero or negative delay returns at
// once, and the cap keeps a large value from hanging the caller: 25000 waits 10000 ms.
void wait_for(const sim::Json& section, std::string_view delay_key) {
  if (auto delay = sim::integer_member<std::int64_t>(section, delay_key); delay && *delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(*delay, longest_delay_ms)));
  }
}

std::string no_queue(std::string_view queue) {
  return "no printer queue named " + std::string(queue);
}

std::string no_job(std::string_view id) {
  return "no print job " + std::string(id);
}

// Finds the queue before `change` runs, so the callback can rely on an existing entry. It also
// gets the whole section, which set_default and remove_queue need to reach the other queues.
Result update_queue(std::string_view operation,
                    std::string_view queue,
                    const std::function<sim::Result(sim::Json& section, sim::Json& entry)>& change) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto* entry = sim::entry_named(section, "queues", "name", queue);
    if (entry == nullptr) {
      return std::unexpected(no_queue(queue));
    }
    return change(section, *entry);
  });
}

// Runs `change` on the job with its state; a job whose state is unknown is
// left alone.
Result update_job(std::string_view operation,
                  std::string_view id,
                  const std::function<sim::Result(sim::Json& entry, JobState state)>& change) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto* entry = sim::entry_named(section, "jobs", "id", id);
    if (entry == nullptr) {
      return std::unexpected(no_job(id));
    }
    // A missing state counts as index 0, "waiting", so such a job can be canceled but not retried.
    // An unknown name gives none and is refused below.
    auto state = state_index(*entry, job_state_names, 0);
    if (!state || static_cast<JobState>(*state) == JobState::unrecognised) {
      return std::unexpected("print job " + std::string(id) + " is in a state that cannot be changed");
    }
    return change(*entry, static_cast<JobState>(*state));
  });
}

// The index is not checked, so `state` must be one of the values that job_state_names covers.
void set_job_state(sim::Json& entry, JobState state) {
  entry["state"] = job_state_names[static_cast<std::size_t>(state)];
}

// Replaces spaces, slashes, "#" and control characters with "_", byte by byte, so "Lobby Printer"
// becomes "Lobby_Printer". The length never changes, and only an empty name gives an empty queue
// name.
std::string queue_name_for(std::string_view name) {
  std::string queue;
  for (char c : name) {
    // The cast matters where char is signed: bytes of a UTF-8 character would be negative there,
    // compare below 0x20 and be replaced.
    const bool blank = c == ' ' || c == '\t' || c == '/' || c == '#' || static_cast<unsigned char>(c) < 0x20;
    queue.push_back(blank ? '_' : c);
  }
  return queue;
}

// A scheduler marks a stopped queue with the reason "paused" and a message
// saying why; resuming it takes both away, so a resumed queue does not go on
// reading "Paused by the user".
void mark_paused(sim::Json& entry, bool paused) {
  auto reasons = sim::text_list_member(entry, "reasons");
  // Taking the reason out first keeps a second pause from listing it twice. Other reasons stay:
  // pausing a queue with "paused" and "toner-low" leaves "toner-low" and "paused".
  std::erase(reasons, std::string(paused_reason));
  if (paused) {
    reasons.push_back(std::string(paused_reason));
    entry["message"] = paused_message;
  } else {
    entry.erase("message");
  }
  entry["reasons"] = reasons;
}

} // namespace

// Gives nullopt when either count is unknown or the total is zero, which also avoids a division by
// zero. The result is rounded down and stays within 0 to 100: 2 of 3 gives 66.
std::optional<std::uint8_t> PrintJob::progress_percent() const {
  if (!impressions_completed || !impressions_total || *impressions_total == 0) {
    return std::nullopt;
  }
  // A job that reports more than its total is held at 100, so 5 of 4 counts as 4 of 4. The 64-bit
  // type keeps done * 100 from overflowing for large 32-bit counts.
  const std::uint64_t done = std::min(*impressions_completed, *impressions_total);
  return static_cast<std::uint8_t>(done * 100 / *impressions_total);
}

std::expected<std::vector<PrintQueue>, std::string> queues() {
  auto section = sim::device().read(service, "queues");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(*section, "queues", service, "queue list", queue_of);
}

std::expected<std::vector<PrintJob>, std::string> jobs() {
  auto section = sim::device().read(service, "jobs");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(*section, "jobs", service, "job list", job_of);
}

// The section is read before the wait, so the result is the list as it stood when the search
// began.
std::expected<std::vector<DiscoveredPrinter>, std::string> discover_driverless() {
  auto section = sim::device().read(service, "discover_driverless");
  if (!section) {
    return std::unexpected(section.error());
  }
  wait_for(*section, "discover_delay_ms");
  return sim::list_member(*section, "discovered", service, "discovered printer list", discovered_of);
}

std::expected<std::vector<Scanner>, std::string> scanners() {
  auto section = sim::device().read(service, "scanners");
  if (!section) {
    return std::unexpected(section.error());
  }
  wait_for(*section, "scanners_delay_ms");
  return sim::list_member(*section, "scanners", service, "scanner list", scanner_of);
}

// The id picks the discovered printer, while the queue is named after the caller's `name`, not the
// name stored with the discovery. The name is checked before the store is touched.
Result add_driverless(std::string_view id, std::string_view name) {
  const std::string queue = queue_name_for(name);
  if (queue.empty()) {
    return std::unexpected(std::string("a printer needs a name to be added"));
  }
  return sim::device().update(service, "add_driverless", [&](sim::Json& section) -> sim::Result {
    if (sim::entry_named(section, "discovered", "id", id) == nullptr) {
      return std::unexpected("no driverless printer answers at " + std::string(id));
    }
    // Compares the converted name, because different names can meet: "Lab 1" and "Lab/1" both
    // become "Lab_1", and the second is refused.
    if (sim::entry_named(section, "queues", "name", queue) != nullptr) {
      return std::unexpected("a printer queue named " + queue + " already exists");
    }
    // Indexing creates the member when it is missing, and the check below turns that empty value,
    // or one of another type, into an array to append to.
    auto& list = section["queues"];
    if (!list.is_array()) {
      list = sim::Json::array();
    }
    list.push_back({{"name", queue},
                    {"state", queue_state_names[0]},
                    {"is_default", false},
                    {"accepting_jobs", true},
                    {"reasons", sim::Json::array()},
                    {"uri", std::string(id)}});
    return {};
  });
}

// Rewrites the flag on each queue object, which clears the former default in the same update. As
// update_queue looks the name up first, an unknown name fails without leaving the device with no
// default.
Result set_default(std::string_view queue) {
  return update_queue("set_default", queue, [&](sim::Json& section, sim::Json&) -> sim::Result {
    for (auto& entry : section["queues"]) {
      if (entry.is_object()) {
        // An entry without a name compares unequal and gets false.
        entry["is_default"] = sim::text_member(entry, "name") == queue;
      }
    }
    return {};
  });
}

// Pausing works from any state. Resuming acts only on a paused queue, so enabling one that is
// "offline" or "printing" changes nothing and still succeeds.
Result set_enabled(std::string_view queue, bool enabled) {
  return update_queue("set_enabled", queue, [&](sim::Json&, sim::Json& entry) -> sim::Result {
    const auto state = state_index(entry, queue_state_names, 0);
    // An unknown stored state is nullopt, which never equals an index, so such a queue does not
    // count as paused.
    const bool paused = state == static_cast<std::size_t>(QueueState::paused);
    if (enabled && paused) {
      entry["state"] = queue_state_names[static_cast<std::size_t>(QueueState::ready)];
      mark_paused(entry, false);
    } else if (!enabled) {
      entry["state"] = queue_state_names[static_cast<std::size_t>(QueueState::paused)];
      mark_paused(entry, true);
    }
    return {};
  });
}

// Removes the first queue of that name and leaves the "jobs" list as it is, including jobs that
// name the queue as their printer.
Result remove_queue(std::string_view queue) {
  return update_queue("remove_queue", queue, [&](sim::Json& section, sim::Json&) -> sim::Result {
    auto& list = section["queues"];
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
      if (entry->is_object() && sim::text_member(*entry, "name") == queue) {
        // Erasing invalidates the iterator, so the loop must end here.
        list.erase(entry);
        break;
      }
    }
    return {};
  });
}

// Waiting, held, printing and stopped jobs can be canceled. A finished job is refused, so its
// outcome is not overwritten.
Result cancel_job(std::string_view id) {
  return update_job("cancel_job", id, [&](sim::Json& entry, JobState state) -> sim::Result {
    if (state == JobState::canceled || state == JobState::failed || state == JobState::completed) {
      return std::unexpected("print job " + std::string(id) + " is already finished");
    }
    set_job_state(entry, JobState::canceled);
    return {};
  });
}

// Puts the job back to "waiting" under the same id. A completed job cannot be retried, nor can one
// that is still waiting, held or printing.
Result retry_job(std::string_view id) {
  return update_job("retry_job", id, [&](sim::Json& entry, JobState state) -> sim::Result {
    if (state != JobState::stopped && state != JobState::canceled && state != JobState::failed) {
      return std::unexpected("print job " + std::string(id) + " is not stopped, canceled or failed");
    }
    set_job_state(entry, JobState::waiting);
    return {};
  });
}

} // namespace os_actions::printing
