#pragma once
// The failure of a page's button deed (opening a tool), for the page to show
// beside the button. The deed's handler runs after the pane's sync and
// records its outcome here; the pane's next sync builds the page with the
// line, or without it once a deed succeeded. A deed that succeeded says what
// it did through the invocation's outcome, which the window shows.

#include <kavo_ui/widgets/button.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

class DeedReport {
public:
  // Hands the outcome back for the invocation: `done` when the deed
  // succeeded, which clears the line; else `prefix` followed by the error,
  // which is also the line the page shows.
  kavo_ui::DeedOutcome
  record(const std::expected<void, std::string>& outcome, std::string_view done, std::string_view prefix);
  // The line the page shows; none when the last deed succeeded.
  const std::optional<std::string>& line() const { return shown; }
  // True once after the line changed.
  bool take_changed();

private:
  std::optional<std::string> shown;
  bool changed = false;
};

using SharedDeedReport = std::shared_ptr<DeedReport>;

} // namespace settings::panes
