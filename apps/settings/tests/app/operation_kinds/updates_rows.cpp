#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> updates_rows() {
  const std::string updates = "settings.section:updates";
  return {
      {.name = "automatic updates turned off while another section shows",
       .section = SettingsSection::updates,
       .asked = {updates, "automatic", {{"value", false}}},
       .held = {"systemd.disable"},
       .answer = "succeeded: automatic-update timer changed",
       .system = {{"/systemd/units/bootc-fetch-apply-updates.timer/unit_file_state", "disabled"}},
       .stored = {{"/updates/auto", false}}},
  };
}

} // namespace settings::operation_kinds
