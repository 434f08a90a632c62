// The Displays pane's workers: the one-shot probe of the backlight and the
// ambient-light sensor, and the looks at the display snapshot, which bring
// its file up to date.

#include "panes/display/display_pane.hpp"

#include "workers/writes_in_progress.hpp"

#include <os_actions/display.hpp>
#include <settings_store/display_snapshot.hpp>

namespace settings::panes {
namespace {

constexpr float unknown_brightness = 0.5F;

} // namespace

void DisplayPane::start_probe() {
  auto [sender, receiver] = channel::make_channel<ProbeResult>();
  probe_results.emplace(std::move(receiver));
  auto probe = [] {
    ProbeResult result;
    result.brightness = os_actions::display::get_brightness().value_or(unknown_brightness);
    result.has_sensor = os_actions::display::has_ambient_light_sensor();
    return result;
  };
  // A probe that fails reports the unknown level without a sensor.
  workers.start("settings-display-probe", std::move(sender), probe, [](const WorkerFault&) { return ProbeResult{}; });
}

void DisplayPane::look_at_snapshot(bool baseline) {
  snapshot_baseline = snapshot_baseline || baseline;
  if (snapshot_look) {
    return;
  }
  auto [sender, receiver] = channel::make_channel<SnapshotLook>();
  snapshot_look.emplace(std::move(receiver));
  std::vector<std::filesystem::path> files;
  if (auto location = settings_store::hardware::display_snapshot_location()) {
    files.push_back(std::move(*location));
  }
  auto look = [held = hold_writes(files)] { return SnapshotLook{true, snapshot_modification_time()}; };
  workers.start(
      "kavo-display-look", std::move(sender), std::move(look), [](const WorkerFault&) { return SnapshotLook{}; });
}

} // namespace settings::panes
