#pragma once
// The printing service: print queues and their jobs, driverless printers
// found on the network, and scanners.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os_actions::printing {

// A queue's state, in this order; `paused` (2) is a stopped queue that must be
// enabled again before it prints.
enum class QueueState : std::uint8_t { ready = 0, printing = 1, paused = 2, offline = 3 };

struct PrinterSupply {
  std::string name;
  // Percentage, when the printer reports one.
  std::optional<std::uint8_t> level;

  friend bool operator==(const PrinterSupply&, const PrinterSupply&) = default;
};

struct PrintQueue {
  std::string name;
  // The printer's state reasons ("media-empty" …).
  std::vector<std::string> reasons;
  // Absent when the supply levels were not read.
  std::optional<std::vector<PrinterSupply>> supplies;
  // The printer's live attributes were read.
  bool live_details = false;
  std::optional<std::string> message;
  bool is_default = false;
  bool accepting_jobs = true;
  QueueState state = QueueState::ready;

  friend bool operator==(const PrintQueue&, const PrintQueue&) = default;
};

enum class JobState : std::uint8_t { waiting, held, printing, stopped, canceled, failed, completed, unrecognised };

struct PrintJob {
  std::string id;
  std::string name;
  std::string user;
  // The queue that holds the job.
  std::string printer;
  std::vector<std::string> reasons;
  std::optional<std::uint32_t> impressions_completed;
  std::optional<std::uint32_t> impressions_total;
  std::uint64_t size_bytes = 0;
  std::optional<JobState> state;

  // The share of impressions done, in whole percent (at most 100); none
  // unless both counts are known and the total is not 0.
  std::optional<std::uint8_t> progress_percent() const;

  friend bool operator==(const PrintJob&, const PrintJob&) = default;
};

// A driverless (IPP Everywhere, AirPrint, Mopria) printer seen on the network.
struct DiscoveredPrinter {
  // What adding it names it by (its URI).
  std::string id;
  std::string name;
  std::optional<std::string> info;

  friend bool operator==(const DiscoveredPrinter&, const DiscoveredPrinter&) = default;
};

struct Scanner {
  // The scanner back end's device name ("airscan:e0:Office Scanner" …).
  std::string device;
  std::string name;

  friend bool operator==(const Scanner&, const Scanner&) = default;
};

// The configured queues in the service's order, or the service's error text.
std::expected<std::vector<PrintQueue>, std::string> queues();
// The jobs that are not yet finished with, or the service's error text.
std::expected<std::vector<PrintJob>, std::string> jobs();
// The driverless printers that answer a search of the local network; the
// search takes a while, so it is never run on the window's thread.
std::expected<std::vector<DiscoveredPrinter>, std::string> discover_driverless();
// The scanners the scanner back ends find.
std::expected<std::vector<Scanner>, std::string> scanners();

using Result = std::expected<void, std::string>;

// Makes a ready queue that accepts jobs for the driverless printer at `id`,
// named after `name` with blanks, "/" and "#" turned into "_".
Result add_driverless(std::string_view id, std::string_view name);
// Makes the queue the default, and no other.
Result set_default(std::string_view queue);
// Resumes a paused queue or pauses it; whether it accepts jobs is a separate
// setting and stays as it was.
Result set_enabled(std::string_view queue, bool enabled);
// Removes the queue, and its default mark with it.
Result remove_queue(std::string_view queue);
// Cancels a job that is not yet finished with.
Result cancel_job(std::string_view id);
// Puts a stopped, canceled or failed job back in line to print.
Result retry_job(std::string_view id);

} // namespace os_actions::printing
