#pragma once
// The failure of a page's button deed (opening a tool), for the page to show
// beside the button. The deed's handler runs after the pane's sync and
// records its outcome here; the pane's next sync builds the page with the
// line, or without it once a deed succeeded.

#include <kavo_ui/widgets/button.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

class DeedReport {
public:
  // Hands the outcome back for the invocation; a failure's message becomes
  // `prefix` followed by the error, and the line the page shows. A success
  // clears the line.
  kavo_ui::DeedOutcome record(kavo_ui::DeedOutcome outcome, std::string_view prefix);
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
