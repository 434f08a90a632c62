#pragma once
// The section nodes' ids and their "open" action: every section node of the
// published tree carries "open" first, which shows the section's page.

#include "section_list/settings_section.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view section_id_prefix = "settings.section:";
inline constexpr std::string_view section_resource_type = "settings.section";
inline constexpr std::string_view open_action_id = "open";
inline constexpr std::string_view open_pane_kind = "settings.open-pane";

// "settings.section:" followed by the section's id.
std::string section_resource_id(SettingsSection section);

// The section's node with "open" as its only action: "Open " and the title,
// mode 2, a fixed "settings.open-pane" operation whose payload is the section
// id as a JSON string. When that action cannot be built the node has none.
kavo_actions::Resource section_open_resource(SettingsSection section);

// The parameterless binding of the section's "open".
std::optional<kavo_actions::ActionBinding<void>> section_open_binding(SettingsSection section);

} // namespace settings
