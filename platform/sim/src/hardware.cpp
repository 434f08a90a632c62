#include <sim/hardware.hpp>

#include <sim/members.hpp>

namespace sim {
namespace {

// 16 GiB, the built-in laptop's.
constexpr std::uint64_t default_memory_kib = 16ULL * 1024 * 1024;
constexpr std::uint64_t kib_per_gib = 1024ULL * 1024;

} // namespace

std::uint64_t memory_kib(const Json& hardware_section) {
  auto kib = integer_member<std::uint64_t>(hardware_section, "memory_kib");
  return kib && *kib > 0 ? *kib : default_memory_kib;
}

std::string meminfo_text(std::uint64_t kib) {
  // The kernel pads the number to a fixed column; readers take the first word.
  auto line = [](std::string_view key, std::uint64_t value) {
    auto number = std::to_string(value);
    auto pad = key.size() + number.size() < 24 ? 24 - key.size() - number.size() : 1;
    return std::string(key) + std::string(pad, ' ') + number + " kB\n";
  };
  return line("MemTotal:", kib) + line("MemFree:", kib / 3 * 2) + line("MemAvailable:", kib / 4 * 3);
}

std::uint64_t memory_gib(std::uint64_t kib) {
  return kib / kib_per_gib;
}

} // namespace sim
