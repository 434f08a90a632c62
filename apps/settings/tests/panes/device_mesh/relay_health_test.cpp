/*
 * Checks how the relay's health is derived from two files: the age and content of metrics.json,
 * and the state and timestamp inside the status file. The metrics are judged by their modification
 * time, which the test sets with utimensat, while the status carries its own time in milliseconds.
 * A fixed "now" is passed to relay_health, so the limits can be tested without waiting. The cases
 * run in order on the same files.
 */
#include "panes/device_mesh/relay_health.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

namespace settings::panes {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// Sets the file's modification time on the system clock.
void touch_at(const std::filesystem::path& path, system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  // A timespec holds whole seconds and the nanoseconds beyond them, so the seconds are subtracted
  // before the rest is converted.
  const timespec time{seconds.count(), static_cast<long>(std::chrono::nanoseconds(since - seconds).count())};
  const timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Milliseconds since the epoch, the unit of updated_at_ms in the status file.
std::uint64_t ms_of(system_clock::time_point at) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

TEST(RelayHealth, FollowsTheFreshnessOfTheMetricsAndTheStatus) {
  kavo_test::TempDir dir;
  // A fixed now, so the file times are set relative to it.
  const auto now = system_clock::time_point(std::chrono::seconds(1'800'000'000));
  kavo_relay::RelayConfig config;
  config.state_dir = dir.path() / "relay";
  config.status_file = dir.path() / "status.json";
  const auto metrics = config.state_dir / "metrics.json";
  // Writes a status that is `age` old: 4000ms before now gives 1799999996000. A negative age puts
  // it in the future.
  auto status = [&](std::string state, bool full, std::chrono::milliseconds age) {
    kavo_test::write_file(config.status_file,
                          R"({"state":")" + state + R"(","full_content_replication":)" + (full ? "true" : "false") +
                              R"(,"updated_at_ms":)" + std::to_string(ms_of(now - age)) + "}");
  };
  struct Case {
    std::string name;
    kavo_relay::DeviceRole role;
    bool full;
    std::chrono::milliseconds metrics_age;
    // Runs after the metrics are written and before their time is set, so a case can replace their
    // content.
    std::function<void()> prepare;
    RelayHealth expected;
  };
  const auto always_on = kavo_relay::DeviceRole::always_on;
  // Metrics are fresh up to and including five seconds. A ready status 4000 ms old counts and one
  // of 6000 ms does not, while times in the future count as fresh. The "no status" case removes
  // the status file and later cases do not write it again, so both "online" results come about
  // without one.
  const std::vector<Case> cases = {
      {"stale metrics", always_on, true, 6s, [&] { status("ready", true, 4000ms); }, RelayHealth::offline},
      {"five seconds is still fresh", always_on, true, 5s, [&] { status("ready", true, 4000ms); }, RelayHealth::ready},
      {"a fresh ready status", always_on, true, 1s, [&] { status("ready", true, 4000ms); }, RelayHealth::ready},
      {"a stale status", always_on, true, 1s, [&] { status("ready", true, 6000ms); }, RelayHealth::syncing},
      {"still copying", always_on, true, 1s, [&] { status("copying", true, 0ms); }, RelayHealth::syncing},
      {"a status from the future", always_on, true, -3s, [&] { status("ready", true, -9000ms); }, RelayHealth::ready},
      {"no status", always_on, true, 1s, [&] { std::filesystem::remove(config.status_file); }, RelayHealth::syncing},
      {"while active", kavo_relay::DeviceRole::hybrid, true, 1s, [] {}, RelayHealth::online},
      {"no full copies", always_on, false, 1s, [] {}, RelayHealth::online},
      {"broken metrics", always_on, true, 1s, [&] { kavo_test::write_file(metrics, "{"); }, RelayHealth::offline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::write_file(metrics, "{\"peers\":1}");
    c.prepare();
    // Has to follow prepare, since writing the file resets its modification time. The broken
    // metrics are therefore one second old, and it is their content that makes the relay offline.
    touch_at(metrics, now - c.metrics_age);
    config.role = c.role;
    config.full_content_replication = c.full;
    EXPECT_EQ(relay_health(config, now), c.expected);
  }
  // Missing metrics give the same answer as stale ones. The config is still that of the last case,
  // an always-on server with full copies.
  std::filesystem::remove(metrics);
  EXPECT_EQ(relay_health(config, now), RelayHealth::offline);
}

} // namespace
} // namespace settings::panes
