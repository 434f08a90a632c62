/*
 * Starts a child process whose detached thread keeps authorizing and waking through new handles
 * while std::exit runs, and expects exit code 0.
 */
#include <kavo_ui/wake.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using kavo_ui::WakeHandle;

TEST(WakeHandle, AWorkerStillWakingWhileTheProcessExitsDoesNotCrashIt) {
  EXPECT_EXIT(
      {
        kavo_ui::install_running_loop_waker(std::make_shared<kavo_ui::Waker>());
        std::atomic<bool> started = false;
        std::thread([&started] {
          for (;;) {
            WakeHandle handle;
            if (handle.authorize_publication()) {
              handle.wake();
            }
            started = true;
          }
        }).detach();
        while (!started) {
          std::this_thread::yield();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "");
}

} // namespace
