#include "app/settings_app.hpp"

#include <nlohmann/json.hpp>

namespace settings {

std::optional<std::string> SettingsApp::get_state() const {
  OperationStatus status = operation_status.snapshot();
  const std::string* line = status.message() != nullptr ? status.message() : status.operation();
  nlohmann::ordered_json state = nlohmann::ordered_json::object();
  state["section"] = std::string(section.id());
  state["status"] = line != nullptr ? *line : std::string();
  return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace settings
