/*
 * Turns one print job into a row of the page: a title with buttons, then a line of details and a
 * line of progress. The job's state decides both the wording and which buttons exist, and the text
 * helpers replace values the job does not report with fixed phrases. Button ids are made from the
 * job's id, which is how a later press is matched to the same job.
 */
#include "panes/printers/print_job_row.hpp"

#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printer_item_parts.hpp"

#include <array>
#include <cstdio>
#include <vector>

namespace settings::panes {
namespace {

using os_actions::printing::JobState;
using os_actions::printing::PrintJob;

constexpr std::uint64_t mebibyte = 1048576;
constexpr std::uint64_t kibibyte = 1024;

// An empty state equals none of these, so a job with no reported state gets no Retry. A stopped
// job passes both this test and can_cancel and shows both buttons.
bool can_retry(std::optional<JobState> state) {
  return state == JobState::stopped || state == JobState::canceled || state == JobState::failed;
}

// A job whose state is not reported may still be running, so it can be
// cancelled.
bool can_cancel(std::optional<JobState> state) {
  return !state || state == JobState::waiting || state == JobState::held || state == JobState::printing ||
         state == JobState::stopped;
}

std::string impressions_text(const PrintJob& job) {
  // A total of zero counts as unknown and falls through to the plain count. With 3 of 12 done, the
  // text starts "3 of 12 impressions".
  if (job.impressions_completed && job.impressions_total && *job.impressions_total != 0) {
    return std::to_string(*job.impressions_completed) + " of " + std::to_string(*job.impressions_total) +
           " impressions · " + std::to_string(job.progress_percent().value_or(0)) + "%";
  }
  if (job.impressions_completed) {
    return std::to_string(*job.impressions_completed) + " impressions completed";
  }
  return "Page progress not reported";
}

} // namespace

std::string_view job_state_label(std::optional<JobState> state) {
  if (!state) {
    return "State not reported";
  }
  switch (*state) {
  case JobState::waiting:
    return "Waiting";
  case JobState::held:
    return "Held";
  case JobState::printing:
    return "Printing";
  case JobState::stopped:
    return "Stopped";
  case JobState::canceled:
    return "Canceled";
  case JobState::failed:
    return "Failed";
  case JobState::completed:
    return "Completed";
  case JobState::unrecognised:
    return "Unknown state";
  }
  // Reached only by a value outside the enumerators, since the switch has no default.
  return "Unknown state";
}

// One byte gives (1 + 1023) / 1024 = 1 KB, 1025 bytes give 2 KB and zero stays 0 KB. The rounding
// sum cannot overflow, because larger sizes have already returned as MB.
std::string job_size_text(std::uint64_t bytes) {
  if (bytes >= mebibyte) {
    std::array<char, 32> text{};
    // Even the largest 64-bit size needs 14 digits before the point, so 32 characters are enough.
    std::snprintf(text.data(), text.size(), "%.1f MB", static_cast<double>(bytes) / static_cast<double>(mebibyte));
    return text.data();
  }
  return std::to_string((bytes + kibibyte - 1) / kibibyte) + " KB";
}

std::string job_detail_text(const PrintJob& job) {
  return job.name + " · " + job_size_text(job.size_bytes) + " · " + job.user;
}

std::string job_progress_text(const PrintJob& job) {
  std::string text = std::string(job_state_label(job.state)) + " · " + impressions_text(job);
  if (!job.reasons.empty()) {
    text += " · " + job.reasons.front();
  }
  return text;
}

WidgetBox print_job_row(const PrintJob& job) {
  std::vector<WidgetBox> buttons;
  if (can_retry(job.state)) {
    buttons.push_back(press_button(job_control_id("retry", job.id), "Retry"));
  }
  if (can_cancel(job.state)) {
    buttons.push_back(press_button(job_control_id("cancel", job.id), "Cancel"));
  }
  std::vector<WidgetBox> rows;
  rows.push_back(item_top_row(job.id + " → " + job.printer, std::move(buttons)));
  rows.push_back(item_line(job_detail_text(job)));
  rows.push_back(item_line(job_progress_text(job)));
  return item_column(std::move(rows));
}

} // namespace settings::panes
