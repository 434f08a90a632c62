#pragma once
// Stands for the frame loop in a test that syncs a pane by hand: a worker
// wakes it once it has sent its result, and the test waits for that wake.

#include <kavo_ui/wake.hpp>

#include <semaphore>

namespace kavo_test {

class SignalWaker final : public kavo_ui::Waker {
public:
  void wake() override { woken.release(); }
  void wait() { woken.acquire(); }

private:
  std::binary_semaphore woken{0};
};

} // namespace kavo_test
