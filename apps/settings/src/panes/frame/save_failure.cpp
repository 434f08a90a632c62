// The frame's save-failure path: every pane that saves a preference reports
// a failed save here, so the page, the controls and the road agree.

#include "panes/frame/save_failure.hpp"
#include "panes/frame/pane_frame.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_ui/setting_failure.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

void PaneFrame::report_save_failure(kavo_ui::StateDocument& document,
                                    std::string_view error,
                                    const std::vector<StoredValue>& stored) {
  put_back_stored(document, stored);
  put_back_as_stored(document);
  std::string line = std::string(setting_not_saved_prefix) + std::string(error);
  kavo_ui::put_setting_failure(document, line);
  shown_failures.publish(line);
  status_line = std::move(line);
  request_rebuild();
}

void PaneFrame::report_saved(kavo_ui::StateDocument& document, const file_writer::Write& write) {
  awaited_writes.push_back(AwaitedWrite{write, true});
  publish_awaited_writes(document);
  if (status_line && status_line->starts_with(setting_not_saved_prefix)) {
    status_line.reset();
    request_rebuild();
  }
}

void PaneFrame::built_on(const file_writer::Writes& writes) {
  for (const auto& write : writes) {
    awaited_writes.push_back(AwaitedWrite{write, false});
  }
}

file_writer::Writes PaneFrame::saves_basis() const {
  // A failed write counts until the settlement has put the stored values
  // back: a save made before that would store the refused value with its own.
  file_writer::Writes basis;
  for (const auto& awaited : awaited_writes) {
    if (auto ended = awaited.write.outcome(); !ended || !*ended) {
      basis.push_back(awaited.write);
    }
  }
  return basis;
}

void PaneFrame::publish_awaited_writes(kavo_ui::StateDocument& document) const {
  std::vector<std::uint64_t> numbers;
  for (const auto& awaited : awaited_writes) {
    numbers.push_back(awaited.write.number());
  }
  kavo_ui::put_setting_writes(document, numbers);
}

void PaneFrame::put_back_as_stored(kavo_ui::StateDocument& document) {
  put_back_stored(document, values_as_stored());
}

void PaneFrame::settle_saves(kavo_ui::StateDocument& document) {
  std::optional<std::string> failure;
  bool own_failed = false;
  std::erase_if(awaited_writes, [&](const AwaitedWrite& awaited) {
    auto ended = awaited.write.outcome();
    if (ended && !*ended && (!failure || (awaited.own && !own_failed))) {
      failure = ended->error();
      own_failed = own_failed || awaited.own;
    }
    return ended.has_value();
  });
  publish_awaited_writes(document);
  if (!failure) {
    return;
  }
  // What the fields show was not stored: they read the stores again.
  put_back_as_stored(document);
  if (!own_failed) {
    // Not the person's change here: the page shows the stored value again.
    request_rebuild();
    return;
  }
  std::string line = std::string(setting_not_saved_prefix) + *failure;
  // A write that ended before the road read its number is gone from the
  // numbers: the road finds its failure here, as one that failed at once.
  kavo_ui::put_setting_failure(document, line);
  show_save_failure(line);
  shown_failures.publish(line);
  request_rebuild();
}

} // namespace settings::panes
