#pragma once
// The display hardware snapshot: what the display probe last found about each
// connected output (its modes, colour profiles and HDR and variable-refresh
// capabilities).

#include <settings_store/hardware.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace settings_store::hardware {

struct OutputDescriptor {
  // The connector name ("eDP-1"), the output's key everywhere.
  std::string connector;
  // The monitor's name; may be empty.
  std::string name;
  // The graphics card that drives the output, when the probe names one.
  std::optional<std::string> card;
  // The device's own panel.
  bool built_in = false;
  // The supported modes, in the probe's order.
  std::vector<OutputMode> modes;
  // The mode in use.
  std::optional<OutputMode> current_mode;
  // ICC profile ids in the probe's order, and their names by id.
  std::vector<std::string> color_profile_ids;
  std::map<std::string, std::string> color_profiles;
  // The compositor can drive HDR / variable refresh on the output, and the
  // display reports the capability; the detail says why one cannot be used.
  bool hdr_available = false;
  bool hdr_detected = false;
  std::optional<std::string> hdr_detail;
  bool vrr_available = false;
  bool vrr_detected = false;
  std::optional<std::string> vrr_detail;

  // The text that tells this output's card apart ("card1"), when the probe
  // names the card.
  std::optional<std::string> card_qualifier() const;

  friend bool operator==(const OutputDescriptor&, const OutputDescriptor&) = default;
};

struct DisplayHardwareSnapshot {
  std::vector<OutputDescriptor> outputs;

  // The last snapshot of the probe; none when the probe has written none or it
  // cannot be read.
  static std::optional<DisplayHardwareSnapshot> load();

  friend bool operator==(const DisplayHardwareSnapshot&, const DisplayHardwareSnapshot&) = default;
};

// The file in which the display probe keeps its snapshot, beside the device
// document; it is rewritten only when the outputs change, so its modification
// time tells a reader when to load the snapshot again. The file is removed
// while the probe has no snapshot. None when the device has no folder.
std::optional<std::filesystem::path> display_snapshot_path();
// Where that file lies, without bringing it up to date first.
std::optional<std::filesystem::path> display_snapshot_location();

} // namespace settings_store::hardware
