/*
 * Each hand-off case gets a fresh sandbox holding its own device document, and the check must then
 * return the case's rejection, or success when it has none.
 */
#include "live_checks/live_checks.hpp"

#include "hand_off_cases.hpp"

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using settings::testing::hand_off_cases;

TEST(HandOffChecks, EveryCheckAgainstTheLiveDevice) {
  for (const auto& c : hand_off_cases()) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.device().dump());
    auto outcome = settings::check_before_hand_off(c.operation);
    if (c.rejection) {
      EXPECT_EQ(outcome, std::unexpected(*c.rejection)) << c.name;
    } else {
      EXPECT_TRUE(outcome) << c.name << ": " << (outcome ? "" : outcome.error());
    }
  }
}
