#pragma once
// `PaneCells`: the cells and services SettingsApp hands every pane it builds;
// each pane's `make_<name>_pane` takes what it needs from them.

#include "cells/settings_cells.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <optional>

namespace settings {

class AccountProber;
class HeldOperations;
class KeyboardLayoutCatalog;
class SerialQueue;
struct StagedDisplay;

// Handles of the cells SettingsApp owns; each pane keeps its own copy of the
// ones it receives.
struct PaneCells {
  DeviceLocalRequestCell device_local_requests;
  AccountCommandCell account_commands;
  // The connection probe the External Accounts pane checks accounts with.
  std::shared_ptr<AccountProber> account_prober;
  // The installed keyboard layouts the window keeps; none: the pane reads them.
  std::shared_ptr<KeyboardLayoutCatalog> keyboard_layouts;
  // The one worker that writes the account changes, in order: the window's
  // and every External Accounts pane's.
  std::shared_ptr<SerialQueue> account_writes;
  // The program's record of every operation: a pane answers the requests
  // it takes there and hands over what must outlive its page.
  std::shared_ptr<HeldOperations> held_operations;
  // The display changes staged for Apply, which outlive the Displays page.
  std::shared_ptr<StagedDisplay> staged_display;
};

} // namespace settings
