#include "app/pane_factory.hpp"

#include "panes/about/about_page.hpp"
#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/accounts/accounts_pane.hpp"
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/appearance/appearance_pane.hpp"
#include "panes/audio/audio_pane.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/default_apps/default_apps_pane.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/notifications/notifications_pane.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/printers/printers_pane.hpp"
#include "panes/privacy/privacy_page.hpp"
#include "panes/region/region_pane.hpp"
#include "panes/shortcuts/shortcuts_pane.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/time_date/time_date_pane.hpp"
#include "panes/updates/updates_pane.hpp"
#include "panes/users/users_pane.hpp"

#include <kavo_ui/widgets/row_column.hpp>

#include <utility>

namespace settings {

std::unique_ptr<kavo_ui::Widget> placeholder_pane(SettingsSection) {
  return kavo_ui::boxed(kavo_ui::Column());
}

std::unique_ptr<kavo_ui::Widget> build_pane(SettingsSection section, const PaneCells& cells) {
  switch (section) {
  case SettingsSection::updates:
    return kavo_ui::boxed(
        panes::UpdatesPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::mouse_keyboard:
    if (cells.keyboard_layouts) {
      auto layouts = cells.keyboard_layouts->layouts();
      return kavo_ui::boxed(panes::MouseKeyboardPane(std::vector<KeyboardLayoutOption>(layouts.begin(), layouts.end()))
                                .with_status(cells.operation_status));
    }
    return kavo_ui::boxed(panes::MouseKeyboardPane().with_status(cells.operation_status));
  case SettingsSection::region_formats:
    return kavo_ui::boxed(panes::RegionPane());
  case SettingsSection::time_date:
    return panes::TimeDatePane::boxed();
  case SettingsSection::external_accounts:
    return kavo_ui::boxed(panes::AccountsPane::new_pane()
                              .with_commands(cells.account_commands)
                              .with_form_outcomes(cells.account_form_outcomes)
                              .with_prober(cells.account_prober ? cells.account_prober : production_account_prober()));
  case SettingsSection::appearance:
    return std::make_unique<panes::AppearancePane>();
  case SettingsSection::network:
    return kavo_ui::boxed(
        panes::NetworkPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::displays:
    return kavo_ui::boxed(
        panes::DisplayPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::sound:
    return kavo_ui::boxed(
        panes::AudioPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::users:
    return kavo_ui::boxed(
        panes::UsersPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::agent_models:
    return kavo_ui::boxed(
        panes::AgentModelsPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::accessibility:
    return kavo_ui::boxed(panes::AccessibilityPane());
  case SettingsSection::default_apps:
    return kavo_ui::boxed(panes::PersonalAppsPane());
  case SettingsSection::notifications:
    return kavo_ui::boxed(panes::NotificationsPane());
  case SettingsSection::storage:
    return kavo_ui::boxed(
        panes::StoragePane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::devices_sync:
    return kavo_ui::boxed(
        panes::DeviceMeshPane().with_mesh_requests(cells.device_mesh_requests).with_status(cells.operation_status));
  case SettingsSection::printers:
    return kavo_ui::boxed(
        panes::PrintersPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::power:
    return kavo_ui::boxed(
        panes::PowerPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::bluetooth:
    return kavo_ui::boxed(
        panes::BluetoothPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
  case SettingsSection::keyboard_shortcuts:
    return kavo_ui::boxed(panes::ShortcutPane());
  case SettingsSection::permissions:
    return panes::build_privacy_page();
  case SettingsSection::about:
    return panes::build_about_page();
  }
  return placeholder_pane(section);
}

PaneFactory replacing_pane(SettingsSection section, PaneFactory pane, PaneFactory others) {
  return [section, pane = std::move(pane), others = std::move(others)](SettingsSection wanted, const PaneCells& cells) {
    return wanted == section ? pane(wanted, cells) : others(wanted, cells);
  };
}

} // namespace settings
