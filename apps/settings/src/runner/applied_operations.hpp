#pragma once
// The device-local operations the runner applies itself: a stored
// preference at once, giving the message of its success or of its failure
// and the write of what it stored (nothing is stored when a check fails); a
// change of the system on a worker.

#include "input_sources/keyboard_layouts.hpp"
#include "operations/operations.hpp"
#include "prefs/preference_records.hpp"

#include <file_writer/file_writer.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The success message, or the failure message.
using AppliedOutcome = std::expected<std::string, std::string>;

// An operation carried out: its outcome, and the writes still to land that
// hold what it stored (a success stands once they have landed).
struct Applied {
  AppliedOutcome outcome;
  file_writer::Writes writes;
};

// The installed keyboard layouts, asked only by the operations that need them.
using InstalledLayouts = std::function<std::vector<KeyboardLayoutOption>()>;

inline constexpr std::string_view unit_interval_message = "input value must be between 0.0 and 1.0";

// The value when it is finite and from 0.0 to 1.0 inclusive.
std::expected<double, std::string> check_unit_interval(double value);

// Makes `change` on the input section as stored when the write is made, with
// its sources in order after it; a refused change stores nothing, and a store
// that failed says so with the one failure text of a setting not saved.
Applied apply_to_input_section(const std::function<AppliedOutcome(InputPrefs&)>& change);

// A change of the system that the runner hands to a worker instead of
// applying it on the window's thread: the job that carries it out.
using SystemChange = std::move_only_function<AppliedOutcome()>;

// The time service's changes (automatic time, the zone); none for the clock
// format, which is a stored preference.
std::optional<SystemChange> time_date_system_change(const TimeDateOperation& operation);

Applied apply_input_operation(const InputOperation& operation, const InstalledLayouts& installed);
Applied apply_keyboard_source_operation(const KeyboardSourceOperation& operation, const InstalledLayouts& installed);
Applied apply_time_date_operation(const TimeDateOperation& operation);

} // namespace settings
