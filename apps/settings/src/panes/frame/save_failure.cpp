// The frame's save-failure path: every pane that saves a preference reports
// a failed save here, so the page, the controls and the road agree.

#include "panes/frame/save_failure.hpp"
#include "panes/frame/pane_frame.hpp"

#include <kavo_ui/setting_failure.hpp>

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
  if (status_line && status_line->starts_with(setting_not_saved_prefix)) {
    status_line.reset();
    request_rebuild();
  }
}

} // namespace settings::panes
