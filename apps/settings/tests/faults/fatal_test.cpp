/*
 * Runs settings::fatal in death-test child processes and matches what they leave on stderr: an
 * ERROR line with scope, message and error field, and the message again while a logging::Capture
 * is alive.
 */
#include "faults/fatal.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FatalDeathTest, WritesTheInvariantAndItsErrorThenAborts) {
  EXPECT_DEATH(settings::fatal("settings::state", "seed a Text object for an editable field", {{"error", "no map"}}),
               "ERROR kavo::settings settings::state: seed a Text object for an editable field error=\"no map\"");
}

TEST(FatalDeathTest, GoesToStderrEvenWhileACaptureIsActive) {
  EXPECT_DEATH(
      {
        logging::Capture capture;
        settings::fatal("settings::support", "a control id is always JSON serializable");
      },
      "a control id is always JSON serializable");
}

} // namespace
