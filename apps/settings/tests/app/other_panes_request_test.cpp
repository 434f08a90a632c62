// Every pane that takes device-local requests leaves a request meant for
// another pane in the cell, and carries nothing out for it.

#include "app/settings_app.hpp"
#include "cells/device_local_request.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace settings {
namespace {

class OtherPanesRequest : public kavo_test::SectionWindow {
protected:
  // The simulated device as stored: what a carried-out operation changes.
  std::string stored_device() const {
    // Reads the file anew at each call, so a before and an after can be compared as whole texts. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(kavo_test::device_file(sandbox));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(OtherPanesRequest, ARequestForAnotherPaneStaysInTheCell) {
  struct Case {
    SettingsSection section;
    DeviceLocalRequest other;
  };
  // Each section is paired with an operation of another pane, never its own: Sound gets a display
  // operation, Displays an audio one. A section added here needs a request that its pane does not
  // take.
  const std::vector<Case> cases = {
      {SettingsSection::bluetooth, DeviceLocalRequest::of(NetworkOperation{network_operation::Refresh{}})},
      {SettingsSection::sound, DeviceLocalRequest::of(DisplayOperation{display_operation::SetNightLight{true}})},
      {SettingsSection::displays, DeviceLocalRequest::of(AudioOperation{audio_operation::SetMono{true}})},
      {SettingsSection::network, DeviceLocalRequest::of(BluetoothOperation{bluetooth_operation::StartScan{}})},
      {SettingsSection::updates, DeviceLocalRequest::of(NetworkOperation{network_operation::SetWifiEnabled{true}})},
      {SettingsSection::storage, DeviceLocalRequest::of(NetworkOperation{network_operation::Refresh{}})},
      {SettingsSection::power, DeviceLocalRequest::of(AudioOperation{audio_operation::SetMono{true}})},
  };
  for (const auto& c : cases) {
    open_section(c.section);
    // Work started by opening the section must be done before the two baselines are taken, or its
    // effects would look like those of the request.
    driver->pump();
    const std::string device = stored_device();
    const std::string status = app().held().status_line();

    app().device_local_request_cell().publish(c.other);
    // The frame gives the open pane its chance to take the request, and the pump lets any work
    // that follows finish before the checks.
    driver->run_frame();
    driver->pump();

    // Three traces are checked because an operation could fail without changing the device, yet
    // still empty the cell or report an outcome.
    EXPECT_EQ(app().device_local_request_cell().snapshot(), c.other) << c.section.id();
    EXPECT_EQ(app().held().status_line(), status) << c.section.id() << ": no outcome";
    EXPECT_EQ(stored_device(), device) << c.section.id() << ": the device is unchanged";
  }
}

} // namespace
} // namespace settings
