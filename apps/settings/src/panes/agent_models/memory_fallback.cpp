/*
 * Derives a hardware assessment from the kernel's memory report alone. The report's MemTotal value
 * is parsed as KiB, cut down to whole GiB and looked up in a table of fits. A report that cannot
 * be read or parsed counts as a fixed assumed size, so a caller always gets an assessment and no
 * error.
 */
#include "panes/agent_models/memory_fallback.hpp"

#include <stored_file/stored_file.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace settings::panes {
namespace {

constexpr std::string_view mem_total_prefix = "MemTotal:";
// The report counts in KiB, and the division drops the remainder: 16777216 gives 16, while
// 16777215 gives 15 and so lands in the tight row.
constexpr std::uint64_t kib_per_gib = 1024 * 1024;
// What a device that does not say is taken to have.
constexpr std::uint16_t assumed_memory_gib = 8;
constexpr std::string_view checked_at_install = "Checked by the model service at install";

struct FitRow {
  std::uint16_t from_gib;
  HardwareFit fit;
  std::string_view reason;
};

// From the most memory down; the first row the memory reaches applies.
constexpr std::array<FitRow, 4> fit_rows = {{
    {32, HardwareFit::excellent, "Your memory can keep a larger local model responsive while other apps are open."},
    {16, HardwareFit::good, "Balanced for everyday tool use and this device's available system memory."},
    {8, HardwareFit::tight, "A compact model leaves room for the desktop and workspace apps."},
    {0, HardwareFit::unsupported, "This device does not report enough memory for reliable local inference."},
}};

bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}

// The first white-space-separated word of the line after the prefix, as an
// unsigned decimal number.
std::optional<std::uint64_t> leading_number(std::string_view rest) {
  while (!rest.empty() && is_space_or_tab(rest.front())) {
    rest.remove_prefix(1);
  }
  std::size_t length = 0;
  while (length < rest.size() && !is_space_or_tab(rest[length])) {
    ++length;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + length, value);
  // The number must fill the whole word: "16384000 kB" gives 16384000, but "16384000kB", a signed
  // number or one too large for 64 bits gives nothing.
  if (length == 0 || error != std::errc() || end != rest.data() + length) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> mem_total_kib(const std::filesystem::path& meminfo) {
  std::istringstream in(stored_file::read(meminfo).value_or(std::string()));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(mem_total_prefix)) {
      continue;
    }
    // A matching line without a usable number does not end the search.
    if (auto kib = leading_number(std::string_view(line).substr(mem_total_prefix.size()))) {
      return kib;
    }
  }
  return std::nullopt;
}

std::uint16_t memory_gib(const std::filesystem::path& meminfo) {
  const auto kib = mem_total_kib(meminfo);
  // The range is checked before the narrowing cast, since 65536 GiB would otherwise wrap to 0 and
  // read as unsupported. A reported 0 is kept as 0, unlike a missing value.
  if (!kib || *kib / kib_per_gib > std::numeric_limits<std::uint16_t>::max()) {
    return assumed_memory_gib;
  }
  return static_cast<std::uint16_t>(*kib / kib_per_gib);
}

} // namespace

LocalModelSnapshot fallback_snapshot(const std::filesystem::path& meminfo) {
  const std::uint16_t gib = memory_gib(meminfo);
  // The result can be dereferenced unchecked because the last row starts at 0, which every
  // unsigned size reaches. With 20 GiB the 32 row is passed over and the 16 row applies. Keep the
  // rows in descending order.
  const auto& row =
      *std::find_if(fit_rows.begin(), fit_rows.end(), [gib](const FitRow& r) { return gib >= r.from_gib; });
  LocalModelSnapshot snapshot;
  snapshot.hardware =
      HardwareRecommendation{row.fit, gib, std::string(checked_at_install), {}, {}, std::string(row.reason)};
  return snapshot;
}

} // namespace settings::panes
