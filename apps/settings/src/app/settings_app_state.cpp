/*
 * Reports the window's state as compact JSON, section first and status second, replacing invalid
 * UTF-8 instead of throwing on it.
 */
#include "app/settings_app.hpp"

#include <nlohmann/json.hpp>

namespace settings {

std::optional<std::string> SettingsApp::get_state() const {
  nlohmann::ordered_json state = nlohmann::ordered_json::object();
  state["section"] = std::string(section.id());
  state["status"] = held_operations->status_line();
  return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace settings
