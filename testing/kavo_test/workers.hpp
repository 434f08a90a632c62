#pragma once
// Running a window until its workers have answered: frames while one is due,
// and in between a wait for the wake a worker sends after its result. Nothing
// here waits on the clock.

#include <kavo_ui/testing.hpp>
#include <kavo_ui/wake.hpp>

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

// Runs frames until `done` holds; false when it still does not after
// `wakes` waits for a worker.
inline bool run_until(kavo_ui::testing::Driver& driver, const std::function<bool()>& done, int wakes = 64) {
  for (int waited = 0; waited < wakes; ++waited) {
    driver.pump();
    if (done()) {
      return true;
    }
    driver.surface().wait(std::nullopt);
  }
  driver.pump();
  return done();
}

} // namespace kavo_test
