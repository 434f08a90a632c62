// kavo-settings ended by SIGTERM while agents' changes are still on their
// way: what it gave a ticket for is carried out and written before it ends,
// and kavo-settings-ctl never tells an agent whose request was taken that
// Settings could not be reached.

#include "running_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace settings_e2e;

// A change an agent asks for, and where settings.json keeps it.
struct Change {
  const char* resource;
  const char* action;
  const char* args;
  const char* stored_at;
  Json stored;
};

// Two device-local operations (one applied by the runner, one its pane takes)
// and set-settings of five sections, interleaved so that most of them wait
// for their section to be shown again.
const std::vector<Change>& agents_changes() {
  static const std::vector<Change> changes = {
      {"settings.section:mouse_keyboard", "tap-to-click", R"({"value":false})", "/input/tap_to_click", false},
      {"settings.section:displays", "night_light", R"({"value":true})", "/display/night_light", true},
      {"settings.section:appearance", "theme", R"({"choice":"Light"})", "/appearance/theme", "Light"},
      {"settings.section:accessibility", "sticky-keys", R"({"value":true})", "/accessibility/sticky_keys", true},
      {"settings.section:notifications",
       "focus-start",
       R"({"choice":"20:00"})",
       "/notifications/focus/start_minute",
       1200},
      {"settings.section:region_formats", "currency", R"({"choice":"EUR"})", "/locale/currency", "EUR"},
      {"settings.section:appearance", "ui_scale", R"({"choice":"110%"})", "/appearance/ui_scale", 1.1},
      {"settings.section:accessibility", "slow-keys", R"({"value":true})", "/accessibility/slow_keys", true},
      {"settings.section:notifications", "focus-end", R"({"choice":"23:00"})", "/notifications/focus/end_minute", 1380},
      {"settings.section:region_formats", "first-day", R"({"choice":"Sunday"})", "/locale/first_day_of_week", "Sunday"},
      {"settings.section:accessibility", "large-cursor", R"({"value":true})", "/accessibility/large_cursor", true},
      {"settings.section:notifications", "focus-days", R"({"choice":"Weekends"})", "/notifications/focus/weekdays", 96},
      {"settings.section:region_formats", "time", R"j({"choice":"12-hour (2:05 PM)"})j", "/locale/time_format", "H12"},
      {"settings.section:accessibility", "magnifier", R"({"choice":"2×"})", "/accessibility/magnifier_zoom", 2},
      {"settings.section:appearance", "reduce_motion", "{}", "/appearance/reduce_motion", true},
      {"settings.section:region_formats",
       "number",
       R"({"choice":"1.234.567,89"})",
       "/locale/number_style",
       "DecimalComma"},
      {"settings.section:accessibility",
       "colour-filter",
       R"({"choice":"Grayscale"})",
       "/accessibility/color_filter",
       "grayscale"},
      {"settings.section:notifications", "dnd", "{}", "/notifications/do_not_disturb", true},
      {"settings.section:region_formats",
       "measurement",
       R"j({"choice":"Imperial (°F, mi, lb)"})j",
       "/locale/measurement",
       "Imperial"},
      {"settings.section:accessibility",
       "switch-scan",
       R"({"choice":"2 seconds"})",
       "/accessibility/switch_scan_ms",
       2000},
      {"settings.section:region_formats",
       "date",
       R"j({"choice":"Long (15 Mar 2023)"})j",
       "/locale/date_format",
       "Long"},
      {"settings.section:accessibility", "visual-alerts", R"({"value":true})", "/accessibility/visual_alerts", true},
      {"settings.section:notifications", "badges", "{}", "/notifications/show_badges", false},
      {"settings.section:accessibility", "cursor-size", R"({"choice":"Larger"})", "/accessibility/cursor_size", 48},
      {"settings.section:accessibility",
       "thick-text-caret",
       R"({"value":true})",
       "/accessibility/thick_text_caret",
       true},
  };
  return changes;
}

Json invocation(const Change& change) {
  return {
      {"op", "invoke"}, {"resource", change.resource}, {"action", change.action}, {"args", Json::parse(change.args)}};
}

// The answers of one agent per request, all asking at once.
std::vector<Json> ask_at_once(const RunningSettings& settings, const std::vector<Change>& changes) {
  std::vector<Json> answers(changes.size());
  std::vector<std::jthread> agents;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    agents.emplace_back([&settings, &answers, &changes, i] { answers[i] = settings.ask(invocation(changes[i])); });
  }
  agents.clear();
  return answers;
}

// A field of what the ctl printed; null when it printed no JSON object.
Json printed(const Ctl& ctl, const char* key) {
  const Json out = ctl.json();
  return out.is_object() && out.contains(key) ? out[key] : Json();
}

Json stored_at(const Json& stored, const char* path) {
  const Json::json_pointer pointer(path);
  return stored.contains(pointer) ? stored.at(pointer) : Json();
}

// 25 agents' changes, each given a ticket, then SIGTERM 20 ms later: the
// program ends as a close (status 0) with every change stored. Only a
// device-local operation refused in its own answer (another one runs) is not.
TEST(ClosingEndToEnd, EveryChangeGivenATicketJustBeforeSigtermIsStored) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  const auto& changes = agents_changes();
  // The operations first: a set-setting before them would make them wait,
  // and the runner takes one device-local operation at a time.
  const std::vector<Change> operations(changes.begin(), changes.begin() + 2);
  const std::vector<Change> settings_changes(changes.begin() + 2, changes.end());
  std::vector<Json> answers = ask_at_once(settings, operations);
  const std::vector<Json> later = ask_at_once(settings, settings_changes);
  answers.insert(answers.end(), later.begin(), later.end());
  ASSERT_EQ(answers.size(), 25U);

  std::this_thread::sleep_for(20ms);
  const int status = settings.terminate();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Json stored = Json::parse(settings.settings_json(), nullptr, false);
  std::size_t refused = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Json& answer = answers[i];
    SCOPED_TRACE(std::string(changes[i].action) + ": " + answer.dump());
    ASSERT_TRUE(answer.is_object() && answer.contains("ticket"));
    if (answer["done"] == true && answer["outcome"] == "rejected") {
      ASSERT_LT(i, operations.size()) << "only a device-local operation waits for another";
      refused += 1;
      continue;
    }
    EXPECT_EQ(stored_at(stored, changes[i].stored_at), changes[i].stored) << settings.settings_json();
  }
  EXPECT_LT(refused, operations.size()) << "no device-local operation was taken";
}

// An agent whose operation runs on when Settings is ended: kavo-settings-ctl
// answers the connection lost after its ticket as "unknown", with the
// ticket (exit 3), as for its own time limit.
TEST(ClosingEndToEnd, TheCtlAnswersALostConnectionAfterItsTicketAsUnknown) {
  Json sections = default_device_sections({"updates", "systemd"});
  // The update service would take an hour.
  sections["updates"]["update_delay_ms"] = 3'600'000;
  RunningSettings settings(sections);
  ASSERT_TRUE(settings.serving());
  Ctl check;
  std::jthread checking([&] { check = settings.ctl({"invoke", "settings.section:updates", "check"}); });
  auto running = [&] { return !settings.ask({{"op", "state"}}).value("status", "").empty(); };
  const auto until = std::chrono::steady_clock::now() + start_limit;
  while (!running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(running()) << "the check never ran";
  std::this_thread::sleep_for(20ms);
  const int status = settings.terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  checking.join();

  EXPECT_EQ(check.status, 3) << check.out;
  EXPECT_EQ(printed(check, "outcome"), "unknown") << check.out;
  EXPECT_EQ(printed(check, "ticket").dump().size(), 34U) << "a ticket of 32 hexadecimal digits: " << check.out;
  EXPECT_EQ(printed(check, "operation"), nullptr) << check.out;
}

// Agents' set-settings through kavo-settings-ctl, Settings ended while they
// are being served: each agent is told the truth. "completed" (0) and
// "unknown" with the ticket (3) for changes that are stored; "could not
// reach Settings" (2) only for a request it never took, which is not
// carried out.
TEST(ClosingEndToEnd, CtlsWhoseSettingsEndsAmidTheirChangesAreToldWhatWasDone) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  const auto& changes = agents_changes();
  const std::vector<Change> sent(changes.begin() + 2, changes.begin() + 10);
  std::vector<Ctl> ctls(sent.size());
  {
    std::vector<std::jthread> agents;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      agents.emplace_back([&settings, &ctls, &sent, i] {
        ctls[i] = settings.ctl({"invoke", sent[i].resource, sent[i].action, sent[i].args});
      });
    }
    // Ended while the agents are being served: once the first change is
    // stored, and 20 ms later.
    auto any_stored = [&] {
      const Json stored = Json::parse(settings.settings_json(), nullptr, false);
      return std::ranges::any_of(sent, [&](const Change& c) { return stored_at(stored, c.stored_at) == c.stored; });
    };
    const auto until = std::chrono::steady_clock::now() + start_limit;
    while (!any_stored() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(20ms);
    const int status = settings.terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const Json stored = Json::parse(settings.settings_json(), nullptr, false);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(std::string(sent[i].action) + ": exit " + std::to_string(ctls[i].status) + " " + ctls[i].out);
    const bool kept = stored_at(stored, sent[i].stored_at) == sent[i].stored;
    switch (ctls[i].status) {
    case 0:
      EXPECT_EQ(printed(ctls[i], "outcome"), "completed");
      EXPECT_TRUE(kept) << "answered completed and not stored";
      break;
    case 3:
      EXPECT_EQ(printed(ctls[i], "outcome"), "unknown");
      EXPECT_EQ(printed(ctls[i], "ticket").dump().size(), 34U) << "a ticket of 32 hexadecimal digits";
      EXPECT_TRUE(kept) << "taken and not carried out";
      break;
    case 2:
      EXPECT_FALSE(kept) << "told it could not reach Settings, and carried out";
      break;
    default:
      ADD_FAILURE() << "an exit status the ctl does not give here";
    }
  }
}

} // namespace
