#include "panes/frame/save_failure.hpp"

#include <kavo_ui/setting_failure.hpp>

namespace settings::panes {

std::string report_save_failure(kavo_ui::StateDocument& document, std::string_view error) {
  std::string line = std::string(setting_not_saved_prefix) + std::string(error);
  kavo_ui::put_setting_failure(document, line);
  return line;
}

} // namespace settings::panes
