// The Updates section of kavo-settings driven with kavo-settings-ctl, on a
// device whose update system is the built-in one, as an agent drives it.

#include "running_settings.hpp"

#include <kavo_test/source_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace settings_e2e;

constexpr std::string_view updates_id = "settings.section:updates";

Json update_system(const std::function<void(Json&)>& change = {}) {
  Json sections = default_device_sections({"updates", "systemd"});
  if (change) {
    change(sections);
  }
  return sections;
}

long runs_of(const RunningSettings& settings, std::string_view command) {
  long count = 0;
  for (const auto& run : settings.command_log()) {
    std::string line = run["program"].get<std::string>();
    for (const auto& arg : run["args"]) {
      line += " " + arg.get<std::string>();
    }
    count += line == command ? 1 : 0;
  }
  return count;
}

std::size_t log_size(const RunningSettings& settings) {
  return settings.command_log().size();
}

Json stored_updates(const RunningSettings& settings) {
  return Json::parse(settings.settings_json(), nullptr, false)["updates"];
}

TEST(UpdatesEndToEnd, CheckScheduleRestartAndRollBack) {
  RunningSettings settings(update_system());
  ASSERT_TRUE(settings.serving());

  auto check = settings.ctl({"invoke", std::string(updates_id), "check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.json()["outcome"], "succeeded");
  EXPECT_EQ(check.json()["message"], "update check finished");
  EXPECT_NE(stored_updates(settings)["last_checked"], "Never") << settings.settings_json();
  EXPECT_EQ(stored_updates(settings)["channel"], "Stable");

  auto daily = settings.ctl({"invoke", std::string(updates_id), "schedule", R"({"choice":"Daily"})"});
  EXPECT_EQ(daily.json()["message"], "update schedule changed") << daily.out;
  EXPECT_EQ(kavo_test::read_file(settings.system_file("/var/lib/kavo/update-policy")).find("schedule=daily"), 0U);
  const auto runs = log_size(settings);
  auto again = settings.ctl({"invoke", std::string(updates_id), "schedule", R"({"choice":"Daily"})"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.json()["message"], "update schedule was already selected") << again.out;
  EXPECT_EQ(log_size(settings), runs) << "an answered request runs no command";
  auto hourly = settings.ctl({"invoke", std::string(updates_id), "schedule", R"({"choice":"Hourly"})"});
  EXPECT_EQ(hourly.status, 1);
  EXPECT_EQ(hourly.json()["error"], "choice must be one of the offered options") << hourly.out;

  auto restart = settings.ctl({"invoke", std::string(updates_id), "restart"});
  EXPECT_EQ(restart.json()["message"], "restart command accepted by the system") << restart.out;
  EXPECT_EQ(settings.device()["updates"]["reboot_requests"].size(), 1U);
  auto second = settings.ctl({"invoke", std::string(updates_id), "restart"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.json()["outcome"], "failed");
  EXPECT_EQ(second.json()["message"], "A restart has already been requested.");
  EXPECT_EQ(runs_of(settings, "systemctl reboot"), 1);

  auto rollback = settings.ctl({"invoke", std::string(updates_id), "rollback"});
  EXPECT_EQ(rollback.json()["outcome"], "succeeded") << rollback.out;
  EXPECT_EQ(rollback.json()["message"], "previous system image selected for next boot");
}

TEST(UpdatesEndToEnd, ATimerThatIgnoresTheChangeFailsEachTime) {
  RunningSettings settings(update_system([](Json& sections) { sections["updates"]["timer_change_ignored"] = true; }));
  ASSERT_TRUE(settings.serving());
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto off = settings.ctl({"invoke", std::string(updates_id), "automatic", R"({"value":false})"});
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.json()["outcome"], "failed");
    EXPECT_EQ(off.json()["message"], "the system did not accept the automatic-update timer change") << off.out;
    EXPECT_EQ(stored_updates(settings)["auto"], true) << settings.settings_json();
  }
  EXPECT_EQ(runs_of(settings, "systemctl disable --now bootc-fetch-apply-updates.timer"), 2);
}

// Opens Updates with a check that ends, so the page knows the system's state
// and takes the next request at once; later update services take `delay_ms`.
void check_once_then_delay(const RunningSettings& settings, int delay_ms) {
  auto first = settings.ctl({"invoke", std::string(updates_id), "check"});
  ASSERT_EQ(first.status, 0) << first.out;
  settings.edit_device([delay_ms](Json& device) { device["updates"]["update_delay_ms"] = delay_ms; });
}

// A check asked to stop at the time limit that runs on: the ctl waits a
// while longer and reports how it ended.
TEST(UpdatesEndToEnd, ACheckThatEndsAfterTheTimeLimitIsReportedAsItEnded) {
  RunningSettings settings(update_system());
  ASSERT_TRUE(settings.serving());
  check_once_then_delay(settings, 300);
  const auto runs = runs_of(settings, "systemctl start --wait kavo-deployment-update.service");
  // Asked to stop at its first poll, while its update service runs.
  auto check = settings.ctl({"invoke", std::string(updates_id), "check", "--timeout", "0"});
  Json ended = check.json();
  // On a loaded machine the check may outlast the ctl's extra wait; then the
  // ctl must claim no outcome, and the ticket it gives ends as the check did.
  if (check.status == 3) {
    ASSERT_EQ(ended["outcome"], "unknown") << check.out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ended = settings.ask({{"op", "poll"}, {"ticket", check.json()["ticket"]}});
    } while (ended["done"] != true && std::chrono::steady_clock::now() < until);
  } else {
    EXPECT_EQ(check.status, 0) << check.out;
  }
  EXPECT_EQ(ended["outcome"], "succeeded") << ended.dump();
  EXPECT_EQ(ended["message"], "update check finished");
  EXPECT_EQ(runs_of(settings, "systemctl start --wait kavo-deployment-update.service"), runs + 1);
}

// A check that has not ended a while after it was asked to stop: the ctl
// claims no outcome, gives the ticket to poll and ends with 3.
TEST(UpdatesEndToEnd, ACheckThatHasNotEndedSoonAfterTheTimeLimitIsReportedAsNotKnownYet) {
  RunningSettings settings(update_system());
  ASSERT_TRUE(settings.serving());
  check_once_then_delay(settings, 3'600'000);
  auto check = settings.ctl({"invoke", std::string(updates_id), "check", "--timeout", "0"});
  EXPECT_EQ(check.status, 3) << check.out;
  const Json out = check.json();
  ASSERT_TRUE(out.is_object() && out.contains("ticket") && out["ticket"].is_string()) << check.out;
  EXPECT_EQ(out["outcome"], "unknown");
  EXPECT_EQ(out["message"],
            "no outcome within the time limit: the operation was asked to stop and has not ended yet; it may still "
            "succeed or fail");
  auto polled = settings.ask({{"op", "poll"}, {"ticket", out["ticket"]}});
  EXPECT_EQ(polled["done"], false) << polled.dump() << ": the check still runs";
}

} // namespace
