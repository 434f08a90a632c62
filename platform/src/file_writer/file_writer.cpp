#include <file_writer/file_writer.hpp>

#include <kavo_ui/wake.hpp>

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace file_writer {
namespace {

// Failures kept for `outcome_of`; older ones count as success.
constexpr std::size_t kept_failures = 1024;
constexpr const char* thread_name = "file-writer";

struct Job {
  Sequence sequence = 0;
  std::string key;
  std::filesystem::path path;
  std::string bytes;
  Replace replace;
};

std::string key_of(const std::filesystem::path& path) {
  return path.lexically_normal().string();
}

class Writer {
public:
  Sequence submit(const std::filesystem::path& path, std::string bytes, Replace replace);
  std::optional<std::string> pending_content(const std::filesystem::path& path);
  Sequence next_sequence() {
    std::lock_guard guard(lock);
    return next;
  }
  std::optional<atomic_file::Result> outcome_of(Sequence first, Sequence end);
  bool busy() {
    std::lock_guard guard(lock);
    return !unfinished.empty() || !outside.empty();
  }
  bool wait_idle(std::chrono::milliseconds patience) {
    std::unique_lock guard(lock);
    return idle.wait_for(guard, patience, [this] { return unfinished.empty() && outside.empty(); });
  }
  void begin_outside(const std::string& key) {
    std::lock_guard guard(lock);
    outside.insert(key);
  }
  void end_outside(const std::string& key) {
    {
      std::lock_guard guard(lock);
      if (auto found = outside.find(key); found != outside.end()) {
        outside.erase(found);
      }
    }
    idle.notify_all();
  }
  void run_in_background(bool background) {
    std::lock_guard guard(lock);
    in_background = background;
  }
  void set_before_write(std::function<void(const std::filesystem::path&)> hook) {
    std::lock_guard guard(lock);
    before_write = std::move(hook);
  }

private:
  void drain(std::unique_lock<std::mutex>& guard);
  // Takes the first queued job with the later ones of its file folded in;
  // the numbers of all of them.
  std::vector<Sequence> take_next(Job& job);
  void record(const std::vector<Sequence>& sequences, const atomic_file::Result& result);
  void start_drainer(std::unique_lock<std::mutex>& guard);

  std::mutex lock;
  std::condition_variable idle;
  std::deque<Job> queue;
  // What the write that runs now leaves, by file.
  std::map<std::string, std::string, std::less<>> running;
  std::set<Sequence> unfinished;
  // Files written outside the queue right now.
  std::multiset<std::string> outside;
  std::map<Sequence, std::string> failures;
  std::function<void(const std::filesystem::path&)> before_write;
  Sequence next = 1;
  bool draining = false;
  bool in_background = false;
};

// One per process, never destroyed: the writer's thread may still run while
// the process exits.
Writer& writer() {
  static auto& instance = *new Writer;
  return instance;
}

Sequence Writer::submit(const std::filesystem::path& path, std::string bytes, Replace replace) {
  std::unique_lock guard(lock);
  Sequence sequence = next++;
  queue.push_back(Job{sequence, key_of(path), path, std::move(bytes), std::move(replace)});
  unfinished.insert(sequence);
  if (draining) {
    return sequence;
  }
  if (in_background) {
    start_drainer(guard);
  } else {
    draining = true;
    drain(guard);
  }
  return sequence;
}

void Writer::start_drainer(std::unique_lock<std::mutex>& guard) {
  draining = true;
  try {
    // Counted as the loop's running work until the queue is empty.
    std::thread([this, hold = kavo_ui::WakeHandle().hold_work()] {
      (void)::pthread_setname_np(::pthread_self(), thread_name);
      std::unique_lock inner(lock);
      drain(inner);
    }).detach();
  } catch (const std::exception&) {
    // No thread: the caller waits on the disk rather than lose the write.
    drain(guard);
  }
}

std::optional<std::string> Writer::pending_content(const std::filesystem::path& path) {
  const std::string key = key_of(path);
  std::lock_guard guard(lock);
  for (auto job = queue.rbegin(); job != queue.rend(); ++job) {
    if (job->key == key) {
      return job->bytes;
    }
  }
  if (auto written = running.find(key); written != running.end()) {
    return written->second;
  }
  return std::nullopt;
}

std::vector<Sequence> Writer::take_next(Job& job) {
  job = std::move(queue.front());
  queue.pop_front();
  std::vector<Sequence> folded{job.sequence};
  for (auto later = queue.begin(); later != queue.end();) {
    if (later->key != job.key) {
      ++later;
      continue;
    }
    job.bytes = std::move(later->bytes);
    job.replace = std::move(later->replace);
    folded.push_back(later->sequence);
    later = queue.erase(later);
  }
  return folded;
}

void Writer::record(const std::vector<Sequence>& sequences, const atomic_file::Result& result) {
  for (Sequence sequence : sequences) {
    unfinished.erase(sequence);
    if (!result) {
      failures[sequence] = result.error();
    }
  }
  while (failures.size() > kept_failures) {
    failures.erase(failures.begin());
  }
}

void Writer::drain(std::unique_lock<std::mutex>& guard) {
  while (!queue.empty()) {
    Job job;
    auto folded = take_next(job);
    // Readers see these bytes until the write ends; the map's node stays put,
    // and nobody changes it meanwhile, so the write reads it without the lock.
    const std::string& bytes = running[job.key] = std::move(job.bytes);
    auto hook = before_write;
    guard.unlock();
    atomic_file::Result result;
    try {
      if (hook) {
        hook(job.path);
      }
      result = job.replace(job.path, bytes);
    } catch (const std::exception& error) {
      result = std::unexpected("could not write " + job.path.string() + ": " + error.what());
    }
    guard.lock();
    running.erase(job.key);
    if (!result) {
      // Those waiting behind it were built on the content that did not land.
      for (auto later = queue.begin(); later != queue.end();) {
        if (later->key == job.key) {
          folded.push_back(later->sequence);
          later = queue.erase(later);
        } else {
          ++later;
        }
      }
    }
    record(folded, result);
    idle.notify_all();
    guard.unlock();
    kavo_ui::WakeHandle().wake();
    guard.lock();
  }
  draining = false;
  idle.notify_all();
}

std::optional<atomic_file::Result> Writer::outcome_of(Sequence first, Sequence end) {
  std::lock_guard guard(lock);
  if (unfinished.lower_bound(first) != unfinished.lower_bound(end)) {
    return std::nullopt;
  }
  if (auto failed = failures.lower_bound(first); failed != failures.end() && failed->first < end) {
    return std::unexpected(failed->second);
  }
  return atomic_file::Result{};
}

} // namespace

// The last write the calling thread asked for.
thread_local Sequence submitted_here = 0;

Sequence submit(const std::filesystem::path& path, std::string bytes, Replace replace) {
  submitted_here = writer().submit(path, std::move(bytes), std::move(replace));
  return submitted_here;
}

Sequence last_submitted_here() {
  return submitted_here;
}

std::optional<std::string> pending_content(const std::filesystem::path& path) {
  return writer().pending_content(path);
}

std::expected<Sequence, std::string>
write(const std::filesystem::path& path, std::string bytes, atomic_file::Durability durability) {
  if (auto writable = atomic_file::check_writable(path, bytes); !writable) {
    return std::unexpected(writable.error());
  }
  const Sequence sequence =
      submit(path, std::move(bytes), [durability](const std::filesystem::path& target, std::string_view text) {
        return atomic_file::write(target, text, durability);
      });
  // Written at once (no background, or a quick failure): said at once.
  if (auto ended = outcome_of(sequence, sequence + 1); ended && !*ended) {
    return std::unexpected(std::move(ended->error()));
  }
  return sequence;
}

stored_file::ReadResult read(const std::filesystem::path& path) {
  if (auto pending = pending_content(path)) {
    return std::move(*pending);
  }
  return stored_file::read(path);
}

Sequence next_sequence() {
  return writer().next_sequence();
}

std::optional<atomic_file::Result> outcome_of(Sequence first, Sequence end) {
  return writer().outcome_of(first, end);
}

bool busy() {
  return writer().busy();
}

bool wait_idle(std::chrono::milliseconds patience) {
  return writer().wait_idle(patience);
}

void run_in_background(bool background) {
  writer().run_in_background(background);
}

WriteInProgress::WriteInProgress(std::filesystem::path written) : path(std::move(written)) {
  writer().begin_outside(key_of(path));
}

WriteInProgress::~WriteInProgress() {
  writer().end_outside(key_of(path));
}

void set_before_write(std::function<void(const std::filesystem::path&)> hook) {
  writer().set_before_write(std::move(hook));
}

} // namespace file_writer
