#pragma once
// What the About page says about this device: read from the system's small
// text files, each with its fallback, and the current identity.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view unknown_text = "unknown";
inline constexpr std::string_view unnamed_host = "this-device";

struct ThisDevice {
  std::string os_name;
  std::string kernel;
  std::string uptime;
  std::string hostname;
  std::string architecture;
  std::string processor;
  std::string memory;
  std::optional<std::string> identity_name;
  std::optional<std::array<std::uint8_t, 32>> identity_key;
};

// Where each fact is read; tests point them at fixture files.
struct ThisDeviceFiles {
  std::filesystem::path os_release = "/etc/os-release";
  std::filesystem::path osrelease = "/proc/sys/kernel/osrelease";
  std::filesystem::path uptime = "/proc/uptime";
  std::filesystem::path hostname = "/proc/sys/kernel/hostname";
  std::filesystem::path cpuinfo = "/proc/cpuinfo";
  std::filesystem::path meminfo = "/proc/meminfo";
};

// The device's own copies of these files.
ThisDeviceFiles system_device_files();

// The current identity's name (trimmed; none when empty) and public key;
// both none when no identity loads.
struct DeviceIdentity {
  std::optional<std::string> name;
  std::optional<std::array<std::uint8_t, 32>> key;
};

// Never fails: every fact has its fallback. The identity is read through the
// identity library.
ThisDevice load_this_device(const ThisDeviceFiles& files);
// Its halves: the facts of the files, the identity fields left empty; and
// the identity, whose first read on a fresh profile writes the default
// identity (a worker's job).
ThisDevice load_device_facts(const ThisDeviceFiles& files);
DeviceIdentity load_device_identity();
void take_identity(ThisDevice& device, DeviceIdentity identity);

std::string os_name_of(std::string_view os_release);
std::string uptime_text(std::string_view proc_uptime);
std::string memory_text(std::string_view meminfo);
std::string processor_of(std::string_view cpuinfo);

// Four groups of four lower-case hexadecimal digits joined by "·": the
// identity key's first eight bytes, or a hash of the host name.
std::string identity_code(const ThisDevice& device);

} // namespace settings::panes
