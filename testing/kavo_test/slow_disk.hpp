#pragma once
// A disk that answers only when the test lets it: every write of the
// background writer waits on the writer's thread until the test opens the
// gate, as on a busy disk where each flush takes 400 ms, without any test
// waiting on time. A failure the test sets makes every write after the gate
// fail with that reason. Installed for the fixture's life, with writes in
// the background; both are undone when it goes. A write asked for on the
// thread that made the disk (the test's, the window's) is not held: it
// would never be let go; the disk notes it instead.

#include <file_writer/file_writer.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kavo_test {

class SlowDisk {
public:
  // How long a test waits at most for the writer's thread to get somewhere;
  // a bound on a broken test, not a timing.
  static constexpr std::chrono::seconds patience{20};

  SlowDisk() {
    file_writer::run_in_background(true);
    file_writer::set_before_write([this](const std::filesystem::path& path) { hold(path); });
  }
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;
  ~SlowDisk() {
    open();
    (void)file_writer::wait_idle(patience);
    file_writer::set_before_write(nullptr);
    file_writer::run_in_background(false);
  }

  // Lets every write waiting now, and every later one, go on.
  void open() {
    std::lock_guard guard(lock);
    opened = true;
    changed.notify_all();
  }
  // Every write after the gate fails with the reason; with a path, only the
  // writes of that file.
  void fail_with(std::string reason, std::optional<std::filesystem::path> only = std::nullopt) {
    std::lock_guard guard(lock);
    failure = std::move(reason);
    failing_file = std::move(only);
  }
  // The writes after the gate succeed again.
  void heal() {
    std::lock_guard guard(lock);
    failure.reset();
    failing_file.reset();
  }
  // Waits until `count` writes have reached the disk's gate.
  bool reached(std::size_t count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, patience, [&] { return paths.size() >= count; });
  }
  // Whether a write ran on the thread that made the disk: it waited there.
  bool waited_on_owner() {
    std::lock_guard guard(lock);
    return owner_waited;
  }
  // The files written, in the order their writes reached the gate.
  std::vector<std::filesystem::path> written() {
    std::lock_guard guard(lock);
    return paths;
  }

private:
  void hold(const std::filesystem::path& path) {
    std::unique_lock guard(lock);
    if (std::this_thread::get_id() == owner) {
      owner_waited = true;
      return;
    }
    paths.push_back(path);
    changed.notify_all();
    changed.wait(guard, [this] { return opened; });
    if (failure && (!failing_file || *failing_file == path)) {
      throw std::runtime_error(*failure);
    }
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::filesystem::path> paths;
  std::optional<std::string> failure;
  std::optional<std::filesystem::path> failing_file;
  const std::thread::id owner = std::this_thread::get_id();
  bool opened = false;
  bool owner_waited = false;
};

} // namespace kavo_test
