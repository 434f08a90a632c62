#include <kavo_ui/wake.hpp>

#include <mutex>
#include <utility>

namespace kavo_ui {

namespace {

// The one process-wide registry of the wake module: which loop a default
// wake handle reaches.
struct RunningLoop {
  std::mutex lock;
  std::shared_ptr<Waker> waker;
};

RunningLoop& running_loop() {
  // Never destroyed: a detached worker may still wake the loop or publish
  // into a cell while the process exits.
  static auto& loop = *new RunningLoop;
  return loop;
}

} // namespace

std::shared_ptr<Waker> running_loop_waker() {
  auto& loop = running_loop();
  std::lock_guard guard(loop.lock);
  return loop.waker;
}

std::shared_ptr<Waker> install_running_loop_waker(std::shared_ptr<Waker> waker) {
  auto& loop = running_loop();
  std::lock_guard guard(loop.lock);
  return std::exchange(loop.waker, std::move(waker));
}

} // namespace kavo_ui
