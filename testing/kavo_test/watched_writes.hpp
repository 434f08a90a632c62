#pragma once
// Every step of every write in the process, watched from the window's thread
// (the one that makes the watch): a flush made there is noted, for the window
// waited on the disk. A write of a held file waits on its own thread at its
// first flush until the test lets it go, as on a busy disk, without any test
// waiting on time.

#include <atomic_file/atomic_file.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kavo_test {

class WatchedWrites {
public:
  // How long a test waits at most for a worker to reach the gate; a bound on
  // a broken test, not a timing.
  static constexpr std::chrono::seconds patience{20};

  explicit WatchedWrites(std::vector<std::filesystem::path> held) : held(std::move(held)) {
    atomic_file::set_step_observer(
        [this](atomic_file::Step step, const std::filesystem::path& path) { see(step, path); });
  }
  WatchedWrites(const WatchedWrites&) = delete;
  WatchedWrites& operator=(const WatchedWrites&) = delete;
  ~WatchedWrites() {
    atomic_file::set_step_observer(nullptr);
    release();
    // A writer let go may still be on its way out of the gate.
    std::unique_lock guard(lock);
    changed.wait_for(guard, patience, [this] { return inside == 0; });
  }

  // Waits until a write of a held file is at the gate.
  bool reached() {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, patience, [this] { return waiting > 0; });
  }
  // Lets the held writes, and every later one, go on.
  void release() {
    std::lock_guard guard(lock);
    released = true;
    changed.notify_all();
  }
  // The files flushed on the window's thread.
  std::vector<std::filesystem::path> flushed_on_window_thread() {
    std::lock_guard guard(lock);
    return on_window;
  }
  // The files whose new content was renamed in place, off the window's thread.
  std::vector<std::filesystem::path> written() {
    std::lock_guard guard(lock);
    return renamed;
  }

private:
  void see(atomic_file::Step step, const std::filesystem::path& path) {
    std::unique_lock guard(lock);
    if (std::this_thread::get_id() == window) {
      if (step != atomic_file::Step::renamed) {
        on_window.push_back(path);
      }
      return;
    }
    if (step == atomic_file::Step::renamed) {
      renamed.push_back(path);
    }
    if (step != atomic_file::Step::bytes_flushed || std::ranges::find(held, path) == held.end()) {
      return;
    }
    ++inside;
    ++waiting;
    changed.notify_all();
    changed.wait(guard, [this] { return released; });
    --waiting;
    --inside;
    changed.notify_all();
  }

  const std::vector<std::filesystem::path> held;
  const std::thread::id window = std::this_thread::get_id();
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::filesystem::path> on_window;
  std::vector<std::filesystem::path> renamed;
  int waiting = 0;
  int inside = 0;
  bool released = false;
};

} // namespace kavo_test
