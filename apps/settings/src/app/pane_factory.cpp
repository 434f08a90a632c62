/*
 * Maps a section to the function that builds its pane, passing the shared cells through unchanged.
 * build_pane holds the fixed table, and placeholder_pane stands in for a section the table lacks.
 * replacing_pane wraps one factory around another, so a single section can be swapped while the
 * rest still reach the inner factory.
 */
#include "app/pane_factory.hpp"

#include "panes/about/make_about_pane.hpp"
#include "panes/accessibility/make_accessibility_pane.hpp"
#include "panes/accounts/make_accounts_pane.hpp"
#include "panes/agent_models/make_agent_models_pane.hpp"
#include "panes/appearance/make_appearance_pane.hpp"
#include "panes/audio/make_audio_pane.hpp"
#include "panes/bluetooth/make_bluetooth_pane.hpp"
#include "panes/default_apps/make_default_apps_pane.hpp"
#include "panes/device_mesh/make_device_mesh_pane.hpp"
#include "panes/display/make_display_pane.hpp"
#include "panes/mouse_keyboard/make_mouse_keyboard_pane.hpp"
#include "panes/network/make_network_pane.hpp"
#include "panes/notifications/make_notifications_pane.hpp"
#include "panes/power/make_power_pane.hpp"
#include "panes/printers/make_printers_pane.hpp"
#include "panes/privacy/make_privacy_pane.hpp"
#include "panes/region/make_region_pane.hpp"
#include "panes/shortcuts/make_shortcuts_pane.hpp"
#include "panes/storage/make_storage_pane.hpp"
#include "panes/time_date/make_time_date_pane.hpp"
#include "panes/updates/make_updates_pane.hpp"
#include "panes/users/make_users_pane.hpp"

#include <kavo_ui/widgets/row_column.hpp>

#include <utility>

namespace settings {

std::unique_ptr<kavo_ui::Widget> placeholder_pane(SettingsSection) {
  return kavo_ui::boxed(kavo_ui::Column());
}

// Each call builds a new widget that the caller owns; nothing is cached, so state that must
// outlive a rebuild cannot live in the pane alone.
std::unique_ptr<kavo_ui::Widget> build_pane(SettingsSection section, const PaneCells& cells) {
  using namespace panes;
  switch (section) {
  case SettingsSection::updates:
    return make_updates_pane(cells);
  case SettingsSection::mouse_keyboard:
    return make_mouse_keyboard_pane(cells);
  case SettingsSection::region_formats:
    return make_region_pane(cells);
  case SettingsSection::time_date:
    return make_time_date_pane(cells);
  case SettingsSection::external_accounts:
    return make_accounts_pane(cells);
  case SettingsSection::appearance:
    return make_appearance_pane(cells);
  case SettingsSection::network:
    return make_network_pane(cells);
  case SettingsSection::displays:
    return make_display_pane(cells);
  case SettingsSection::sound:
    return make_audio_pane(cells);
  case SettingsSection::users:
    return make_users_pane(cells);
  case SettingsSection::agent_models:
    return make_agent_models_pane(cells);
  case SettingsSection::accessibility:
    return make_accessibility_pane(cells);
  case SettingsSection::default_apps:
    return make_default_apps_pane(cells);
  case SettingsSection::notifications:
    return make_notifications_pane(cells);
  case SettingsSection::storage:
    return make_storage_pane(cells);
  case SettingsSection::devices_sync:
    return make_device_mesh_pane(cells);
  case SettingsSection::printers:
    return make_printers_pane(cells);
  case SettingsSection::power:
    return make_power_pane(cells);
  case SettingsSection::bluetooth:
    return make_bluetooth_pane(cells);
  case SettingsSection::keyboard_shortcuts:
    return make_shortcuts_pane(cells);
  case SettingsSection::permissions:
    return make_privacy_pane(cells);
  case SettingsSection::about:
    return make_about_pane(cells);
  }
  // Reached only by a section with no case above. The switch has no default, so a section added
  // without a case still gets an empty page instead of a null widget.
  return placeholder_pane(section);
}

// Wrappers can be nested: with A wrapped around a factory that replaces B, asking for B passes
// through the outer one to the inner pane, and asking for C reaches the innermost factory. If both
// replace the same section, the outer one wins.
PaneFactory replacing_pane(SettingsSection section, PaneFactory pane, PaneFactory others) {
  // Both factories are moved into the closure, so the result does not depend on the caller's
  // objects. Neither may be empty when its branch is taken, since calling an empty std::function
  // throws.
  return [section, pane = std::move(pane), others = std::move(others)](SettingsSection wanted, const PaneCells& cells) {
    return wanted == section ? pane(wanted, cells) : others(wanted, cells);
  };
}

} // namespace settings
