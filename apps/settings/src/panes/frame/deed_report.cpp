#include "panes/frame/deed_report.hpp"

#include <utility>

namespace settings::panes {

kavo_ui::DeedOutcome DeedReport::record(kavo_ui::DeedOutcome outcome, std::string_view prefix) {
  std::optional<std::string> line;
  if (!outcome) {
    line = std::string(prefix) + outcome.error();
    outcome = std::unexpected(*line);
  }
  if (line != shown) {
    shown = std::move(line);
    changed = true;
  }
  return outcome;
}

bool DeedReport::take_changed() {
  return std::exchange(changed, false);
}

} // namespace settings::panes
