#pragma once
// Controls of the Devices & Sync page bound to the section's actions. A
// control whose action is not published is shown, but disabled.

#include "rows/setting_rows.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::panes {

template <class... Boxes> std::vector<WidgetBox> widget_list(Boxes... boxes) {
  std::vector<WidgetBox> list;
  (list.push_back(std::move(boxes)), ...);
  return list;
}

// A dropdown of the options showing `current`, bound to the choice action.
WidgetBox choice_dropdown(const kavo_actions::Resource& section,
                          std::string_view action,
                          std::string_view id,
                          const std::vector<std::string_view>& options,
                          std::string_view current);
// A switch showing `on`, bound through `binding`.
WidgetBox switch_control(std::optional<kavo_actions::ActionBinding<bool>> binding, std::string_view id, bool on);

} // namespace settings::panes
