#pragma once
// The pane factory: builds the current section's pane anew on every rebuild
// and hands it the shared cells it receives.
//
// A pane plugs in by replacing its section's entry in build_pane (in
// pane_factory.cpp) with its construction, for example
//   boxed(NetworkPane().with_requests(cells.device_local_requests)
//                      .with_status(cells.operation_status))
// Until then the section gets placeholder_pane: an empty body under the page
// header, which takes no requests.

#include "cells/settings_cells.hpp"
#include "input_sources/keyboard_layout_catalog.hpp"
#include "section_list/settings_section.hpp"

#include <widget/widget.hpp>

#include <functional>
#include <memory>

namespace settings {
class AccountProber;
} // namespace settings

namespace settings {

// Handles of the cells SettingsApp owns; each pane keeps its own copy of the
// ones it receives.
struct PaneCells {
  DeviceLocalRequestCell device_local_requests;
  OperationStatusCell operation_status;
  DeviceMeshRequestCell device_mesh_requests;
  AccountCommandCell account_commands;
  // The connection probe the External Accounts pane checks accounts with.
  std::shared_ptr<AccountProber> account_prober;
  // The installed keyboard layouts the window keeps; none: the pane reads them.
  std::shared_ptr<KeyboardLayoutCatalog> keyboard_layouts;
  // Where the External Accounts pane answers a submitted form.
  AccountFormOutcomeCell account_form_outcomes{std::nullopt};
};

std::unique_ptr<kavo_ui::Widget> build_pane(SettingsSection section, const PaneCells& cells);

// What SettingsApp builds a section's pane with: build_pane, unless a test
// hands it a factory of its own.
using PaneFactory = std::function<std::unique_ptr<kavo_ui::Widget>(SettingsSection, const PaneCells&)>;

// A factory that builds `section`'s pane with `pane` and every other section's
// with `others`; tests put their own pane into one section's entry with it.
PaneFactory replacing_pane(SettingsSection section, PaneFactory pane, PaneFactory others = build_pane);

// The body of a section whose pane is not built yet.
std::unique_ptr<kavo_ui::Widget> placeholder_pane(SettingsSection section);

} // namespace settings
