#pragma once
// Every section in the sidebar's order, with a text its page shows on the
// default simulated device once its workers have answered: a test that waits
// for it looks at the whole page, not its loading state.

#include "section_list/settings_section.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct SectionCase {
  SettingsSection section;
  std::string_view shown;
  // What it shows instead when what it reads is not there.
  std::string_view shown_without = {};
};

inline const std::vector<SectionCase> sections = {
    {SettingsSection::network, "Share QR"},
    {SettingsSection::bluetooth, "Pixel 8"},
    {SettingsSection::devices_sync, "This laptop · certified fingerprint BF 53 0B 22 38 C6"},
    {SettingsSection::sound, "Firefox"},
    {SettingsSection::displays, "DELL U2723QE"},
    {SettingsSection::mouse_keyboard, "English (US)"},
    {SettingsSection::keyboard_shortcuts, "Make window wider"},
    {SettingsSection::printers, "Remove…"},
    {SettingsSection::appearance, "Active theme"},
    {SettingsSection::accessibility, "Screen reader"},
    {SettingsSection::notifications, "Notification sounds"},
    {SettingsSection::default_apps, "Open current workspace app rules"},
    {SettingsSection::storage, "Remove 441.5 MB"},
    {SettingsSection::power, "Battery health"},
    {SettingsSection::time_date, "pool.ntp.org"},
    {SettingsSection::users, "Enable automatic login", "No regular login accounts found on this device."},
    {SettingsSection::region_formats, "$1,234,567.89"},
    {SettingsSection::external_accounts, "Add account"},
    {SettingsSection::agent_models, "Accelerator support", "Local model service unavailable"},
    {SettingsSection::permissions, "Open current workspace access"},
    {SettingsSection::updates, "System Firmware"},
    {SettingsSection::about, "Create encrypted backup…"},
};

// A section's id as a test's name.
inline std::string section_test_name(SettingsSection section) {
  std::string name(section.id());
  std::ranges::replace(name, '-', '_');
  return name;
}

} // namespace settings
