#pragma once
// Running a window until its workers have answered: frames while one is due,
// and in between a wait for the wake a worker sends after its result. Nothing
// here waits on the clock; a wait that no wake ends fails the test instead of
// hanging it.

#include <kavo_ui/testing.hpp>
#include <kavo_ui/wake.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <semaphore>

namespace kavo_test {

// Stands for the frame loop where a test syncs a pane by hand: a worker
// wakes it once it has sent its result.
class WorkerWake final : public kavo_ui::Waker {
public:
  void wake() override { woken.release(); }
  void wait() { woken.acquire(); }

private:
  std::binary_semaphore woken{0};
};

// Far longer than any worker of a passing test takes on a loaded machine:
// it only ends the wait of a test whose worker never wakes the window.
inline constexpr std::chrono::seconds wake_safeguard{60};

// Waits for the wake a worker sends; false when none came within the
// safeguard.
inline bool wait_for_wake(kavo_ui::testing::Driver& driver) {
  const auto limit = std::chrono::steady_clock::now() + wake_safeguard;
  (void)driver.surface().wait(kavo_ui::Instant::from_steady(limit));
  return std::chrono::steady_clock::now() < limit;
}

// Runs frames until `done` holds; false when it still does not after
// `wakes` waits for a worker, or when a wait saw no wake.
inline bool run_until(kavo_ui::testing::Driver& driver, const std::function<bool()>& done, int wakes = 64) {
  for (int waited = 0; waited < wakes; ++waited) {
    driver.pump();
    if (done()) {
      return true;
    }
    if (!wait_for_wake(driver)) {
      return false;
    }
  }
  driver.pump();
  return done();
}

} // namespace kavo_test
