#pragma once
// Wake handles and the local-state record that wake cells share.
//
// A wake handle decides whether a publication into a cell may proceed and can
// wake the user-interface thread. A handle made with a Waker reaches that
// one; a default handle reaches the frame loop running in the process at the
// time of the call (the loop installs its waker while it runs), and with no
// loop running it authorises every publication and wakes nobody. Handles are
// safe to use from any thread.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <utility>

namespace kavo_ui {

// Held by work that runs off the window's thread (a worker) until it ends;
// see Waker::hold_work.
using WorkHold = std::shared_ptr<const void>;

class Waker {
public:
  virtual ~Waker() = default;
  virtual bool authorize_publication() { return true; }
  virtual void wake() {}
  // Counts work running for this loop until the hold is dropped: a window
  // that closes gives it a moment to end before the process does. None
  // where nothing counts.
  virtual WorkHold hold_work() { return nullptr; }
  // Counts work as above that a closing window also waits for as it waits
  // for the stored files' writes (a change it took that is still being
  // carried out), and keeps syncing the tree for while it runs.
  virtual WorkHold hold_finishing_work() { return hold_work(); }
};

// The waker of the frame loop running in this process, or none.
std::shared_ptr<Waker> running_loop_waker();
// Installs the running loop's waker (none uninstalls) and returns the one it
// replaced. The frame loop calls this; nothing else should.
std::shared_ptr<Waker> install_running_loop_waker(std::shared_ptr<Waker> waker);

class WakeHandle {
public:
  WakeHandle() = default;
  explicit WakeHandle(std::shared_ptr<Waker> target) : target(std::move(target)) {}

  bool authorize_publication() const {
    auto reached = resolve();
    return reached == nullptr || reached->authorize_publication();
  }
  // Makes the user-interface thread run a frame soon.
  void wake() const {
    if (auto reached = resolve()) {
      reached->wake();
    }
  }
  WorkHold hold_work() const {
    auto reached = resolve();
    return reached != nullptr ? reached->hold_work() : nullptr;
  }
  WorkHold hold_finishing_work() const {
    auto reached = resolve();
    return reached != nullptr ? reached->hold_finishing_work() : nullptr;
  }

private:
  std::shared_ptr<Waker> resolve() const { return target != nullptr ? target : running_loop_waker(); }

  std::shared_ptr<Waker> target;
};

// One value shared by every handle of a wake cell. The generation counts
// accepted publications and changes only under the write lock.
template <class T> struct LocalStateInner {
  explicit LocalStateInner(T initial) : value(std::move(initial)) {}

  mutable std::shared_mutex lock;
  T value;
  std::uint64_t generation = 0;
  WakeHandle wake;
};

} // namespace kavo_ui
