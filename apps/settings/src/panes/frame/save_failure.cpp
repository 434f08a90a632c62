// The frame's save-failure path: every pane that saves a preference reports
// a failed save here, so the page, the controls and the road agree.

#include "panes/frame/save_failure.hpp"
#include "panes/frame/pane_frame.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_ui/setting_failure.hpp>

#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

void PaneFrame::report_save_failure(kavo_ui::StateDocument& document,
                                    std::string_view error,
                                    const std::vector<StoredValue>& stored) {
  put_back_stored(document, stored);
  std::string line = std::string(setting_not_saved_prefix) + std::string(error);
  kavo_ui::put_setting_failure(document, line);
  status_line = std::move(line);
  request_rebuild();
}

void PaneFrame::report_saved() {
  if (const auto last = file_writer::last_submitted_here(); last > writes_seen) {
    awaited_writes.emplace_back(writes_seen + 1, last + 1);
    writes_seen = last;
  }
  if (status_line && status_line->starts_with(setting_not_saved_prefix)) {
    status_line.reset();
    request_rebuild();
  }
}

void PaneFrame::settle_saves(kavo_ui::StateDocument& document) {
  std::optional<std::string> failure;
  std::erase_if(awaited_writes, [&failure](const auto& writes) {
    auto ended = file_writer::outcome_of(writes.first, writes.second);
    if (ended && !*ended && !failure) {
      failure = ended->error();
    }
    return ended.has_value();
  });
  if (!failure) {
    return;
  }
  // The road answers the set-setting from the writer itself: nothing is left
  // for it here, where a later set-setting would find it.
  put_back_stored(document, values_as_stored());
  status_line = std::string(setting_not_saved_prefix) + *failure;
  request_rebuild();
}

} // namespace settings::panes
