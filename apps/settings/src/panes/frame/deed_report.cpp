/*
 * Turns a deed's result into a remembered failure line and a change flag that reading clears.
 */
#include "panes/frame/deed_report.hpp"

#include <utility>

namespace settings::panes {

kavo_ui::DeedOutcome
DeedReport::record(const std::expected<void, std::string>& outcome, std::string_view done, std::string_view prefix) {
  std::optional<std::string> line;
  if (!outcome) {
    line = std::string(prefix) + outcome.error();
  }
  // The same error twice running leaves the flag as it was.
  if (line != shown) {
    // Copied, because `line` is moved into the returned error below.
    shown = line;
    changed = true;
  }
  if (line) {
    return std::unexpected(std::move(*line));
  }
  return std::string(done);
}

bool DeedReport::take_changed() {
  return std::exchange(changed, false);
}

} // namespace settings::panes
