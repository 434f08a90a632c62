#include "app/settings_app.hpp"

#include <nlohmann/json.hpp>

#include <ranges>

namespace settings {
namespace {

// The text of an operation the runner set aside while it still runs: its
// writes or the window's hold on it have not ended.
const std::string* still_running(const std::variant<OperationStatus, HeldEntry>& waits) {
  if (const auto* entry = std::get_if<HeldEntry>(&waits)) {
    return (*entry)->outcome ? nullptr : &(*entry)->operation;
  }
  const auto& status = std::get<OperationStatus>(waits);
  const auto* saving = std::get_if<operation_status::Saving>(&status.value);
  return saving != nullptr && !file_writer::outcome_of(saving->writes) ? &saving->operation : nullptr;
}

} // namespace

std::optional<std::string> SettingsApp::get_state() const {
  OperationStatus status = operation_status.snapshot();
  const std::string* line = status.message() != nullptr ? status.message() : status.operation();
  // A running operation is told before an ended one's outcome, also when
  // the runner has set it aside to take the next.
  if (status.message() != nullptr || line == nullptr) {
    for (const auto& aside : parked | std::views::reverse) {
      if (const auto* running = still_running(aside.waits)) {
        line = running;
        break;
      }
    }
  }
  nlohmann::ordered_json state = nlohmann::ordered_json::object();
  state["section"] = std::string(section.id());
  state["status"] = line != nullptr ? *line : std::string();
  return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace settings
