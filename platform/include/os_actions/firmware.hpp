#pragma once
// The firmware service of the device: the updates its daemon offers, the
// history of earlier installations, a refresh of the update metadata and an
// installation that reports its progress as a stream of events. Every call may
// fail with the service's error text.

#include <channel/channel.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace os_actions::firmware {

struct FirmwareUpdate {
  std::string name;
  std::vector<std::string> prerequisites;
  std::optional<std::string> current_version;
  std::optional<std::string> offered_version;
  std::optional<std::string> note;

  bool operator==(const FirmwareUpdate&) const = default;
};

struct FirmwareHistoryEntry {
  std::string name;
  std::string state;
  std::optional<std::string> previous_version;
  std::optional<std::string> new_version;
  std::optional<std::string> error;

  bool operator==(const FirmwareHistoryEntry&) const = default;
};

namespace install_event {
// The installation of `count` updates is about to begin.
struct Preparing {
  unsigned count = 0;
};
struct Progress {
  std::string message;
  // 0 to 100.
  std::uint8_t percent = 0;
};
struct Finished {
  bool restart_required = false;
};
struct Failed {
  std::string message;
};
} // namespace install_event

using FirmwareInstallEvent =
    std::variant<install_event::Preparing, install_event::Progress, install_event::Finished, install_event::Failed>;

// Asks the daemon to fetch fresh update metadata.
std::expected<void, std::string> refresh_firmware_metadata();

std::expected<std::vector<FirmwareUpdate>, std::string> get_firmware_updates();
std::expected<std::vector<FirmwareHistoryEntry>, std::string> get_firmware_history();

// Starts installing the updates; the events arrive on the returned receiver,
// which tells a stream with nothing new yet from one that has ended.
// `after_send`, when given, is called on the installer's thread after each
// event and once more after the stream has closed, so a loop that only polls
// the receiver can be woken instead of polling on a timer.
std::expected<channel::Receiver<FirmwareInstallEvent>, std::string>
start_firmware_install(const std::vector<FirmwareUpdate>& updates, std::function<void()> after_send = {});

} // namespace os_actions::firmware
