#pragma once
// The shared cells of the window. `SettingsApp` creates each one once and
// hands copies (which share the value) to the panes that receive them.

#include "cells/account_command.hpp"
#include "cells/device_local_request.hpp"
#include "section_list/settings_section.hpp"

#include <widget/wake_cell.hpp>

#include <optional>
#include <string>

namespace settings {

// A section a sidebar row asks to show; SettingsApp takes it at its next sync.
using SectionRequestCell = kavo_ui::WakeCell<std::optional<SettingsSection>>;
// The text of the sidebar's search field.
using SearchTextCell = kavo_ui::WakeCell<std::string>;
using AccountCommandCell = kavo_ui::WakeCell<std::optional<AccountCommand>>;
using DeviceLocalRequestCell = kavo_ui::WakeCell<DeviceLocalRequest>;
// The failure line a pane's page showed last, which SettingsApp hands to the
// window to tell where the person looks when its place is out of view.
using ShownFailureCell = kavo_ui::WakeCell<std::optional<std::string>>;

// A pane's read of the device-local request cell: when the cell holds a
// request for Op's pane, the cell is emptied and the operation returned; a
// request for another pane stays where it is. When emptying the cell is
// refused, the request stays for the next read and nothing is returned, so
// a request is carried out once.
template <class Op> struct TakenRequest {
  Op operation;
  OperationId record = no_operation;
};
template <class Op> std::optional<TakenRequest<Op>> take_device_local_request(const DeviceLocalRequestCell& cell) {
  DeviceLocalRequest request = cell.snapshot();
  if (request.tag() != DeviceLocalRequest::tag_of<Op>()) {
    return std::nullopt;
  }
  if (!cell.publish(DeviceLocalRequest::none())) {
    return std::nullopt;
  }
  return TakenRequest<Op>{std::get<Op>(std::move(*request.operation)), request.record};
}

} // namespace settings
