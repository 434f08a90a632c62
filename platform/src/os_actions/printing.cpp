// Printing over the device's "printers" section:
//   {"queues": [{"name": "Office_Laser", "state": "ready", "is_default": true, "accepting_jobs": true,
//                "reasons": [], "message": "…", "live_details": true,
//                "supplies": [{"name": "Black toner", "level": 64}]}, …],
//    "jobs": [{"id": "42", "name": "report.pdf", "user": "alex", "printer": "Office_Laser",
//              "state": "held", "size_bytes": 182044, "impressions_completed": 0, "impressions_total": 4,
//              "reasons": ["job-hold-until-specified"]}, …]}
// A queue needs its "name" and a job its "id"; the other members have defaults.

#include <os_actions/printing.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <array>
#include <span>

namespace os_actions::printing {
namespace {

constexpr std::string_view service = "printers";

// The JSON names of the states, indexed by the enumerations' values.
constexpr std::array<std::string_view, 4> queue_state_names = {"ready", "printing", "paused", "offline"};
constexpr std::array<std::string_view, 8> job_state_names = {
    "waiting", "held", "printing", "stopped", "canceled", "failed", "completed", "unrecognised"};

// The index of the entry's "state" in `names`, `fallback` when absent; none for an unknown name.
std::optional<std::size_t>
state_index(const sim::Json& entry, std::span<const std::string_view> names, std::optional<std::size_t> fallback) {
  auto name = sim::text_member(entry, "state");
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

std::optional<PrintJob> job_of(const sim::Json& entry) {
  auto id = sim::text_member(entry, "id");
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
  if (auto state = state_index(entry, job_state_names, std::nullopt)) {
    job.state = static_cast<JobState>(*state);
  }
  return job;
}

} // namespace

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

} // namespace os_actions::printing
