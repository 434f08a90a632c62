/*
 * Checks the logger through Capture, which collects events for a test to inspect instead of
 * reading printed output, and checks the text form of a single event.
 */
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Log, CaptureRecordsTargetModuleMessageAndFields) {
  logging::Capture capture;
  logging::warn("settings::panes::network",
                "could not change Wi-Fi",
                {{"op", "set_wifi"}, {"error", "radio blocked"}, {"requested", "true"}});
  auto events = capture.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].level, logging::Level::warn);
  // The caller passes only the module path; the target is filled in by the logger.
  EXPECT_EQ(events[0].target, "kavo::settings");
  EXPECT_EQ(events[0].module, "settings::panes::network");
  EXPECT_EQ(events[0].message, "could not change Wi-Fi");
  ASSERT_NE(events[0].field("op"), nullptr);
  EXPECT_EQ(*events[0].field("error"), "radio blocked");
  EXPECT_EQ(events[0].field("device"), nullptr);
}

TEST(Log, LineQuotesValuesThatNeedIt) {
  logging::Event e{
      logging::Level::warn, "kavo::settings", "settings::settings_app", "msg", {{"op", "x"}, {"error", "a \"b\""}}};
  // Only the value with a space and quotes is quoted, with its inner quotes escaped; x stays bare.
  EXPECT_EQ(logging::format_line(e), "WARN kavo::settings settings::settings_app: msg op=x error=\"a \\\"b\\\"\"");
}

TEST(Log, NestedCaptureTakesEventsAndEventsFromThreadsArriveWhole) {
  logging::Capture outer;
  {
    logging::Capture inner;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([] {
        for (int j = 0; j < 100; ++j) {
          logging::warn("m", "from thread");
        }
      });
    }
    for (auto& t : threads) {
      t.join();
    }
    // Four threads log 100 events each, and all are joined before the count.
    EXPECT_EQ(inner.with_message("from thread").size(), 400u);
  }
  logging::warn("m", "after");
  // The inner capture kept its 400 events to itself, so the outer one holds only the later one.
  EXPECT_EQ(outer.events().size(), 1u);
}

} // namespace
