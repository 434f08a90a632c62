#pragma once
// Wake handles and the local-state record that wake cells share.
//
// A wake handle decides whether a publication into a cell may proceed and can
// wake the user-interface thread. The frame loop supplies what it reaches (a
// Waker); a handle that reaches nothing authorises every publication and wakes
// nobody.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <utility>

namespace kavo_ui {

class Waker {
public:
  virtual ~Waker() = default;
  virtual bool authorize_publication() { return true; }
  virtual void wake() {}
};

class WakeHandle {
public:
  WakeHandle() = default;
  explicit WakeHandle(std::shared_ptr<Waker> target) : target(std::move(target)) {}

  bool authorize_publication() const { return target == nullptr || target->authorize_publication(); }
  void wake() const {
    if (target != nullptr) {
      target->wake();
    }
  }

private:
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
