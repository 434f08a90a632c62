/*
 * Looks up a display output by its connector and gives a distinct error for a missing snapshot and
 * a missing output.
 */
#include "live_checks/live_output.hpp"

#include <algorithm>

namespace settings {

std::expected<const settings_store::hardware::OutputDescriptor*, std::string>
find_live_output(const std::optional<settings_store::hardware::DisplayHardwareSnapshot>& snapshot,
                 std::string_view connector) {
  if (!snapshot) {
    return std::unexpected(std::string(no_live_display_snapshot));
  }
  auto found = std::ranges::find(snapshot->outputs, connector, &settings_store::hardware::OutputDescriptor::connector);
  if (found == snapshot->outputs.end()) {
    return std::unexpected(std::string(live_output_gone));
  }
  // Points into the caller's snapshot, so it must not be used after that snapshot is gone.
  return &*found;
}

} // namespace settings
