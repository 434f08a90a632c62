/*
 * Runs bodies of work on named threads and keeps each thread in a group that joins it. A starter's
 * launch takes one of four paths: hold the body for a test, drop it, refuse it, or pass it to its
 * group, which starts the thread and stores it beside a flag the thread sets once its body is
 * gone. That flag lets a group count and reap ended threads without blocking, while its destructor
 * waits for the rest.
 */
#include "workers/worker_starter.hpp"

#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <system_error>
#include <thread>

namespace settings {
namespace {

constexpr std::string_view not_started_text = "no worker thread could be started";

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80, while the lead byte 0xC3
// masks to 0xC0.
bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

} // namespace

std::string worker_thread_name(std::string_view name) {
  if (name.size() <= thread_name_limit) {
    return std::string(name);
  }
  std::size_t end = thread_name_limit;
  // name[end] is the first byte left out. With 14 ASCII bytes and then a two-byte character, byte
  // 15 is a continuation, so end drops to 14 and the whole character goes.
  while (end > 0 && continues_character(name[end])) {
    --end;
  }
  return std::string(name.substr(0, end));
}

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

WorkerStarter WorkerStarter::refusing_threads() {
  WorkerStarter starter;
  starter.threads_refused = true;
  return starter;
}

WorkerStarter WorkerStarter::dropping_results() {
  WorkerStarter starter;
  starter.results_dropped = true;
  return starter;
}

WorkerGroup::~WorkerGroup() {
  std::lock_guard guard(lock);
  for (auto& running : threads) {
    running.thread.join();
  }
}

std::expected<void, std::string> WorkerGroup::launch(std::string name, std::move_only_function<void()> body) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    thread = std::thread([name = std::move(name), body = std::move(body), ended]() mutable {
      (void)pthread_setname_np(pthread_self(), name.c_str());
      body();
      // What the body held is released before the thread counts as ended.
      body = nullptr;
      // Pairs with the acquire loads in running and join_ended: whoever sees true also sees what
      // the body wrote.
      ended->store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return std::unexpected(std::string(not_started_text));
  }
  std::lock_guard guard(lock);
  // Each launch reaps ended threads, so a long-lived group does not pile them up.
  join_ended();
  threads.push_back(Thread{std::move(thread), std::move(ended)});
  return {};
}

void WorkerGroup::adopt(WorkerGroup& other) {
  // Without this return the lock below would take the same mutex twice.
  if (&other == this) {
    return;
  }
  std::scoped_lock guard(lock, other.lock);
  std::move(other.threads.begin(), other.threads.end(), std::back_inserter(threads));
  // The moved-from entries hold a null flag, which running would dereference.
  other.threads.clear();
}

std::size_t WorkerGroup::running() const {
  std::lock_guard guard(lock);
  return static_cast<std::size_t>(std::ranges::count_if(
      threads, [](const Thread& running) { return !running.ended->load(std::memory_order_acquire); }));
}

void WorkerGroup::join_ended() {
  std::erase_if(threads, [](Thread& running) {
    if (!running.ended->load(std::memory_order_acquire)) {
      return false;
    }
    // The thread has only its return left: this join is immediate.
    running.thread.join();
    return true;
  });
}

void WorkerStarter::move_to(std::shared_ptr<WorkerGroup> group) {
  if (group == nullptr || group == threads) {
    return;
  }
  // Adopting comes first: replacing the pointer could destroy the old group, whose destructor
  // waits for its workers.
  group->adopt(*threads);
  threads = std::move(group);
}

WorkerStarter WorkerStarter::holding(std::shared_ptr<HeldWorkers> jobs) {
  WorkerStarter starter;
  starter.held_jobs = std::move(jobs);
  return starter;
}

void HeldWorkers::hold(std::move_only_function<void()> body) {
  std::lock_guard guard(lock);
  held.push_back(std::move(body));
}

std::size_t HeldWorkers::waiting() const {
  std::lock_guard guard(lock);
  return held.size();
}

std::size_t HeldWorkers::run_all() {
  std::size_t ran = 0;
  while (true) {
    std::move_only_function<void()> next;
    {
      std::lock_guard guard(lock);
      if (held.empty()) {
        return ran;
      }
      next = std::move(held.front());
      held.pop_front();
    }
    // Run outside the lock: a job may start another.
    next();
    ++ran;
  }
}

std::expected<void, std::string> WorkerStarter::launch(std::string name, std::move_only_function<void()> body) const {
  if (held_jobs) {
    held_jobs->hold(std::move(body));
    return {};
  }
  if (results_dropped) {
    // The body goes unrun: its sender closes the channel without a message.
    return {};
  }
  if (threads_refused) {
    return std::unexpected(std::string(not_started_text));
  }
  return threads->launch(std::move(name), std::move(body));
}

} // namespace settings
