// Kavo Settings: the runtime owns the process from here on; the program
// reads no argument and no environment variable of its own.

#include "app/launch_description.hpp"

#include <logging/log.hpp>
#include <os_actions/system_path.hpp>
#include <secrets/core_dumps.hpp>

#include <thread>

int main() {
  // The program holds provider API keys, the device's Wi-Fi passwords and
  // account passwords typed into its forms: no core file may carry them.
  // First, before any thread starts.
  if (auto forbidden = secrets::forbid_core_dumps(); !forbidden) {
    logging::warn("kavo_settings", "core files could not be forbidden", {{"error", forbidden.error()}});
  }
  // The first page reads the device, whose first start writes its files:
  // done beside the window's opening rather than in its first frame.
  std::jthread device(os_actions::open_device);
  int status =
      kavo_ui::launch::run(settings::settings_launch_description(), kavo_ui::launch::LaunchEnvironment::from_process());
  device.join();
  return status;
}
