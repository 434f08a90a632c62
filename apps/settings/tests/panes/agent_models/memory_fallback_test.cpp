// What the page shows of the device when the service never answered: the
// fit its memory report allows.

#include "panes/agent_models/agent_models_labels.hpp"
#include "panes/agent_models/memory_fallback.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

// Writes one memory report after another to a temporary file and checks the snapshot that the
// fallback builds from it. The fit and the whole GiB vary with the report; the accelerator text,
// the missing recommendation and the empty model list must stay the same throughout. A report
// without a usable total gives a tight fit at 8 GiB. The second test checks the rounding of byte
// counts shown as GiB.
TEST(MemoryFallback, TheFitFollowsMemTotal) {
  struct Case {
    std::string name;
    std::optional<std::string> report;
    HardwareFit fit;
    std::uint16_t gib;
  };
  // A GiB is 1048576 kB and fractions are dropped: 16777215 kB is just short of 16, so it counts
  // as 15 and falls from good to tight. 68719476736000 kB is 65536000 GiB, more than a 16-bit
  // count can hold.
  const std::vector<Case> cases = {
      {"16 GiB exactly", "MemTotal:       16777216 kB\n", HardwareFit::good, 16},
      {"one KiB less", "MemTotal:       16777215 kB\n", HardwareFit::tight, 15},
      {"32 GiB", "MemFree: 1 kB\nMemTotal: 33554432 kB\n", HardwareFit::excellent, 32},
      {"under 8 GiB", "MemTotal: 8388607 kB\n", HardwareFit::unsupported, 7},
      {"a line whose word is no number is passed over",
       "MemTotal: lots\nMemTotal:\t16777216 kB\n",
       HardwareFit::good,
       16},
      {"no MemTotal line", "MemFree: 1234 kB\n", HardwareFit::tight, 8},
      {"past 16 bits of GiB", "MemTotal: 68719476736000 kB\n", HardwareFit::tight, 8},
      {"no file", std::nullopt, HardwareFit::tight, 8},
  };
  kavo_test::TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir / "meminfo";
    // Clears the previous case's report, or the case without a file would read that one.
    std::filesystem::remove(path);
    if (c.report) {
      kavo_test::write_file(path, *c.report);
    }
    const auto snapshot = fallback_snapshot(path);
    EXPECT_EQ(snapshot.hardware.fit, c.fit) << c.name;
    EXPECT_EQ(snapshot.hardware.memory_gib, c.gib) << c.name;
    EXPECT_EQ(snapshot.hardware.accelerator, "Checked by the model service at install") << c.name;
    EXPECT_FALSE(snapshot.hardware.accelerator_memory_gib) << c.name;
    EXPECT_FALSE(snapshot.recommendation) << c.name;
    EXPECT_TRUE(snapshot.models.empty()) << c.name;
    EXPECT_FALSE(snapshot.accelerator_setup) << c.name;
  }
  kavo_test::write_file(dir / "meminfo", "MemTotal: 16777216 kB\n");
  EXPECT_EQ(fallback_snapshot(dir / "meminfo").hardware.reason,
            "Balanced for everyday tool use and this device's available system memory.");
}

TEST(FormatGib, OneDecimalOfGibibytes) {
  EXPECT_EQ(format_gib(0), "0.0 GiB");
  // 4509715660 bytes are a hair under 4.2 GiB, so this holds for rounding and would fail for
  // cutting off after one decimal.
  EXPECT_EQ(format_gib(4509715660ULL), "4.2 GiB");
  EXPECT_EQ(format_gib(1ULL << 30), "1.0 GiB");
}

} // namespace
} // namespace settings::panes
