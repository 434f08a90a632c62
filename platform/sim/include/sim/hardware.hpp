#pragma once
// The device's hardware facts that more than one reader reports: the kernel's
// memory report that the About page reads and the local model service's
// assessment both give the one figure of the "hardware" section:
//   {"memory_kib": 16777216}

#include <sim/device_store.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

inline constexpr std::string_view hardware_service = "hardware";

// The memory the kernel reports as "MemTotal:", in KiB, from the device's
// "hardware" section; the built-in device's figure when it holds none.
std::uint64_t memory_kib(const Json& hardware_section);

// The kernel's memory report ("/proc/meminfo") of a device with that much memory.
std::string meminfo_text(std::uint64_t kib);

// Whole GiB of that memory, as the local model service assesses it.
std::uint64_t memory_gib(std::uint64_t kib);

} // namespace sim
