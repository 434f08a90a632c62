#pragma once
// A pane a test puts into a section's entry of the pane factory: it takes the
// requests of one pane's tag at its sync, as the real pane would, records the
// invocations that reach it, and lets the test publish outcomes.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kavo_ui {

// Readable failures for the outcomes the tests compare.
inline void PrintTo(const StartOutcome& outcome, std::ostream* out) {
  const char* names[] = {"not handled", "rejected", "accepted", "completed"};
  *out << names[outcome.value.index()];
  if (const auto* rejected = std::get_if<OperationRejected>(&outcome.value)) {
    *out << ": " << rejected->message;
  }
}

inline void PrintTo(const OperationOutcome& outcome, std::ostream* out) {
  const char* names[] = {"not handled", "rejected", "completed"};
  *out << names[outcome.value.index()];
  if (const auto* rejected = std::get_if<OperationRejected>(&outcome.value)) {
    *out << ": " << rejected->message;
  }
}

inline void PrintTo(const CompletionRecord& record, std::ostream* out) {
  if (const auto* done = std::get_if<CompletionRecord::Succeeded>(&record.outcome)) {
    *out << "succeeded: " << done->output;
  } else if (const auto* failed = std::get_if<CompletionRecord::Failed>(&record.outcome)) {
    *out << "failed " << failed->code << " (" << int(failed->flag) << "): " << failed->message;
  } else {
    *out << "cancelled: " << std::get<CompletionRecord::Cancelled>(record.outcome).message;
  }
}

} // namespace kavo_ui

namespace settings {

// How the request a page still has to carry out stands; idle when none.
inline OperationStatus running_status(const SettingsApp& app) {
  return app.held().status_of(app.held().needing_page());
}

} // namespace settings

namespace settings::test {

struct StandInRecord {
  std::vector<DeviceLocalRequest::Operation> taken;
  // The records of the requests taken, in the same order.
  std::vector<OperationId> taken_records;
  std::vector<std::string> invoked; // kind and payload of each invocation
  int built = 0;
};

class StandInPane : public kavo_ui::Column {
public:
  StandInPane(DeviceLocalRequest::Tag tag, PaneCells cells, std::shared_ptr<StandInRecord> record)
      : tag(tag), cells(std::move(cells)), record(std::move(record)) {
    this->record->built += 1;
  }

  // Whether the pane takes requests at its sync; a pane that is slow to take
  // them leaves the request in its cell.
  bool takes_requests = true;
  // Answer of invoke_resource_operation for invocations that reach the pane.
  kavo_ui::InvokeOutcome answer = kavo_ui::InvokeOutcome::handled(false);

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override {
    if (takes_requests) {
      if (DeviceLocalRequest request = cells.device_local_requests.snapshot();
          tag != DeviceLocalRequest::Tag::none && request.tag() == tag) {
        cells.device_local_requests.publish(DeviceLocalRequest::none());
        record->taken.push_back(std::move(*request.operation));
        record->taken_records.push_back(request.record);
      }
    }
    Column::sync(document, context);
  }

  kavo_ui::InvokeOutcome invoke_resource_operation(kavo_ui::OperationClass operation_class,
                                                   std::string_view kind,
                                                   std::string_view payload,
                                                   kavo_ui::OperationExtra extra) override {
    if (operation_class != kavo_ui::OperationClass::None) {
      record->invoked.push_back(std::string(kind) + " " + std::string(payload));
    }
    if (answer.is_handled() || answer.error_message() != nullptr) {
      return answer;
    }
    return Column::invoke_resource_operation(operation_class, kind, payload, extra);
  }

private:
  DeviceLocalRequest::Tag tag;
  PaneCells cells;
  std::shared_ptr<StandInRecord> record;
};

// The Settings window on the test driver, with a stand-in pane in one
// section's entry; temporary XDG folders keep the host's files out of it.
struct StandInWindow {
  explicit StandInWindow(SettingsSection section, DeviceLocalRequest::Tag tag = DeviceLocalRequest::Tag::none) {
    auto shared = record;
    driver = std::move(
        kavo_ui::testing::Driver::open(
            settings_launch_description(replacing_pane(section,
                                                       [tag, shared, this](SettingsSection, const PaneCells& cells) {
                                                         auto pane = std::make_unique<StandInPane>(tag, cells, shared);
                                                         pane_shown = pane.get();
                                                         return std::unique_ptr<kavo_ui::Widget>(std::move(pane));
                                                       })))
            .value());
    driver->pump();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  kavo_test::XdgSandbox sandbox;
  std::shared_ptr<StandInRecord> record = std::make_shared<StandInRecord>();
  // The last stand-in built; it dangles once its section is left.
  StandInPane* pane_shown = nullptr;
  std::unique_ptr<kavo_ui::testing::Driver> driver;
};

} // namespace settings::test
