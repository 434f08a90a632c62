// The firmware service: the simulated device has no firmware daemon yet, so
// every call fails as a service that is not available.

#include <os_actions/firmware.hpp>

#include <sim/device_store.hpp>

namespace os_actions::firmware {
namespace {

constexpr std::string_view service = "firmware";

std::unexpected<std::string> unavailable() {
  return std::unexpected(sim::unavailable_text(service));
}

} // namespace

std::expected<void, std::string> refresh_firmware_metadata() {
  return unavailable();
}

std::expected<std::vector<FirmwareUpdate>, std::string> get_firmware_updates() {
  return unavailable();
}

std::expected<std::vector<FirmwareHistoryEntry>, std::string> get_firmware_history() {
  return unavailable();
}

std::expected<channel::Receiver<FirmwareInstallEvent>, std::string>
start_firmware_install(const std::vector<FirmwareUpdate>&) {
  return unavailable();
}

} // namespace os_actions::firmware
