#pragma once
// Answering one resource id without building the whole tree: only the one
// section that can hold the id is built.

#include "input_sources/keyboard_layout_catalog.hpp"
#include "prefs/settings_document.hpp"
#include "section_list/settings_section.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace settings {

struct ResourcePrefix {
  std::string_view prefix;
  SettingsSection section;
};

// The child-node id prefixes and the section whose node holds such
// children. Each ends with a colon and none is a prefix of another.
inline constexpr std::array<ResourcePrefix, 17> resource_prefix_sections = {{
    {"settings.default-app:", SettingsSection::default_apps},
    {"settings.account:", SettingsSection::external_accounts},
    {"settings.notification-app:", SettingsSection::notifications},
    {"settings.audio-output:", SettingsSection::sound},
    {"settings.audio-input:", SettingsSection::sound},
    {"settings.audio-playback:", SettingsSection::sound},
    {"settings.audio-recording:", SettingsSection::sound},
    {"settings.display-output:", SettingsSection::displays},
    {"settings.input-source:", SettingsSection::mouse_keyboard},
    {"settings.bluetooth-device:", SettingsSection::bluetooth},
    {"settings.printer:", SettingsSection::printers},
    {"settings.print-job:", SettingsSection::printers},
    {"settings.user:", SettingsSection::users},
    {"settings.device-mesh-workspace:", SettingsSection::devices_sync},
    {"settings.agent-model-recommendation:", SettingsSection::agent_models},
    {"settings.agent-model:", SettingsSection::agent_models},
    {"settings.agent-provider:", SettingsSection::agent_models},
}};

// The section whose node is the id or holds it: a section node id, else the
// first prefix row the id starts with (byte-wise, case-sensitive); none for
// any other id. Builds and reads nothing.
std::optional<SettingsSection> section_holding_resource(std::string_view id);

// "settings.root" gives the light root, whose 22 children carry only "open"
// and nothing is read for it. Any other id builds the section holding it
// (reading "settings.json" through `load_prefs`) and cuts out the node with
// the id; none when no section can hold it or no node carries it.
// The installed keyboard layouts come from the catalog.
std::optional<kavo_actions::Resource>
resolve_settings_resource(const kavo_ui::StateDocument& document,
                          std::string_view id,
                          const std::vector<accounts::Account>& accounts,
                          KeyboardLayoutCatalog& keyboard_layouts,
                          const std::function<SettingsPrefs()>& load_prefs = &SettingsPrefs::load);
// The same, reading the system's rules files for this call alone when the
// section names layouts.
std::optional<kavo_actions::Resource>
resolve_settings_resource(const kavo_ui::StateDocument& document,
                          std::string_view id,
                          const std::vector<accounts::Account>& accounts,
                          const std::function<SettingsPrefs()>& load_prefs = &SettingsPrefs::load);

} // namespace settings
