#include <file_writer/file_writer.hpp>

#include <kavo_ui/wake.hpp>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace file_writer {

// Shared by the copies of one write. The writer sets `outcome` under its
// lock; readers take the lock too.
struct WriteState {
  Sequence number = 0;
  std::filesystem::path path;
  std::optional<atomic_file::Result> outcome;
  std::chrono::steady_clock::time_point ended_at;
};

namespace {

// The innermost recorder of the thread; a reader tells each one around it.
thread_local ReadRecorder* innermost_recorder = nullptr;

} // namespace

struct Access {
  static const std::shared_ptr<WriteState>& state(const Write& write) { return write.state; }
  static void record_read(const Writes& writes) {
    for (ReadRecorder* recorder = innermost_recorder; recorder != nullptr; recorder = recorder->outer) {
      add_writes(recorder->read, writes);
    }
  }
};

namespace {

constexpr const char* thread_name = "file-writer";
// How long a write's number still finds it after it ended, for a waiter that
// learned the number in the document and looks it up a few frames later.
constexpr std::chrono::seconds numbers_kept_for{60};

using StatePtr = std::shared_ptr<WriteState>;

struct Job {
  std::string key;
  std::filesystem::path path;
  std::string bytes;
  // Makes the bytes on the writer's thread instead, when set.
  Make make;
  Replace replace;
  // This write and those folded into it.
  std::vector<StatePtr> writes;
  std::vector<StatePtr> basis;
};

std::string key_of(const std::filesystem::path& path) {
  return path.lexically_normal().string();
}

bool has_failed(const StatePtr& state) {
  return state->outcome && !*state->outcome;
}

// Runs a job on the writer's thread without the lock: nobody changes the
// running job meanwhile.
atomic_file::Result run_job(const Job& job, const std::function<void(const std::filesystem::path&)>& hook) {
  try {
    if (hook) {
      hook(job.path);
    }
    if (!job.make) {
      return job.replace(job.path, job.bytes);
    }
    auto made = job.make();
    if (!made) {
      return std::unexpected(std::move(made.error()));
    }
    return job.replace(job.path, *made);
  } catch (const std::exception& error) {
    return std::unexpected("could not write " + job.path.string() + ": " + error.what());
  }
}

// The first failed write of the basis.
const WriteState* failed_basis(const std::vector<StatePtr>& basis) {
  auto found = std::ranges::find_if(basis, has_failed);
  return found == basis.end() ? nullptr : found->get();
}

class Writer {
public:
  Writer() {
    atomic_file::set_step_listener(
        [this](atomic_file::Step step, const std::filesystem::path& path) { note_step(step, path); });
  }

  Write submit(Job job, const Writes& basis);
  std::optional<std::string> pending_content(const std::filesystem::path& path);
  std::optional<stored_file::ReadResult> standing_content(const std::filesystem::path& path);
  Reading read_with_basis(const std::filesystem::path& path);
  // The queued writes of a file, and what a reader finds instead of the
  // file as stored: the content they will leave when the latest one's bytes
  // are known (a made write's are not until it runs), or, with none queued,
  // the file as it was before a write whose folder could not be flushed.
  struct Pending {
    Writes writes;
    std::optional<stored_file::ReadResult> content;
  };
  Pending pending_of(const std::filesystem::path& path);
  Writes pending();
  std::optional<Write> find(Sequence number);
  std::optional<atomic_file::Result> outcome(const WriteState& state) {
    std::lock_guard guard(lock);
    return state.outcome;
  }
  bool busy() {
    std::lock_guard guard(lock);
    return !idle_now();
  }
  bool wait_idle(std::chrono::milliseconds patience) {
    std::unique_lock guard(lock);
    return idle.wait_for(guard, patience, [this] { return idle_now(); });
  }
  std::vector<std::filesystem::path> unfinished_files() {
    std::lock_guard guard(lock);
    return unfinished_now();
  }
  std::vector<UnfinishedFile> unfinished_writes();
  void begin_outside(const std::filesystem::path& path) {
    std::lock_guard guard(lock);
    outside.push_back(path);
    progress.erase(key_of(path));
  }
  void end_outside(const std::filesystem::path& path) {
    {
      std::lock_guard guard(lock);
      if (auto found = std::ranges::find(outside, path); found != outside.end()) {
        outside.erase(found);
      }
      forget_progress(key_of(path));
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
  // The drainer counts until it has let go of the queue: a test that waits
  // for the writer to be idle must not leave its next write to it.
  bool idle_now() const { return queue.empty() && !draining && outside.empty(); }
  void drain(std::unique_lock<std::mutex>& guard);
  // Takes the first queued job with the later ones of its file folded in.
  Job take_next();
  void record(const std::vector<StatePtr>& writes, const atomic_file::Result& result);
  // A failed write fails the queued writes built on it, and those built on
  // them, with its reason.
  void fail_dependents(const std::string& key, const std::string& reason);
  void start_drainer(std::unique_lock<std::mutex>& guard);
  StatePtr new_state(const std::filesystem::path& path);
  void forget_old_numbers();
  std::vector<std::filesystem::path> unfinished_now() const;
  // A write under way of the file: the running job's or one outside the
  // queue.
  bool written_now(const std::string& key) const;
  void note_step(atomic_file::Step step, const std::filesystem::path& path);
  // Once no write of the file is under way.
  void forget_progress(const std::string& key);
  // After the job: a file whose new content is in place while its folder
  // could not be flushed reads as `before` (what a reader found before the
  // job ran), until a later write of it lands.
  void
  settle_unflushed(const Job& job, const atomic_file::Result& result, std::optional<stored_file::ReadResult> before);

  std::mutex lock;
  std::condition_variable idle;
  std::deque<Job> queue;
  // The job that runs now; its bytes are read without the lock.
  std::optional<Job> current;
  // Files written outside the queue right now.
  std::vector<std::filesystem::path> outside;
  // The last step of the write under way of each file (by key), so a cut
  // knows whether the new content is in place.
  std::map<std::string, atomic_file::Step> progress;
  // Files (by key) whose last write renamed its content in place but could
  // not flush their folder: that content may not survive a power cut, and
  // the write was answered as failed, so readers find what was there before
  // it (none: the file was missing) until a write of the file lands.
  std::map<std::string, stored_file::ReadResult> unflushed;
  // Every write by number, while a copy lives.
  std::map<Sequence, std::weak_ptr<WriteState>> known;
  // Ended writes kept for a while, so their numbers still find them.
  std::deque<StatePtr> recently_ended;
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

StatePtr Writer::new_state(const std::filesystem::path& path) {
  auto state = std::make_shared<WriteState>();
  state->number = next++;
  state->path = path;
  known.emplace(state->number, state);
  return state;
}

void Writer::forget_old_numbers() {
  const auto now = std::chrono::steady_clock::now();
  while (!recently_ended.empty() && now - recently_ended.front()->ended_at > numbers_kept_for) {
    recently_ended.pop_front();
  }
  // Numbers nobody can find any more.
  if (known.size() > 2 * (queue.size() + recently_ended.size()) + 64) {
    std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
  }
}

Write Writer::submit(Job job, const Writes& basis) {
  std::unique_lock guard(lock);
  forget_old_numbers();
  StatePtr state = new_state(job.path);
  Write handle(state);
  job.key = key_of(job.path);
  job.writes = {state};
  for (const Write& earlier : basis) {
    job.basis.push_back(Access::state(earlier));
  }
  if (const WriteState* failed = failed_basis(job.basis)) {
    // Built on content that never landed: it would store a refused change.
    record(job.writes, std::unexpected(failed->outcome->error()));
    return handle;
  }
  queue.push_back(std::move(job));
  if (draining) {
    return handle;
  }
  if (in_background) {
    start_drainer(guard);
  } else {
    draining = true;
    drain(guard);
  }
  return handle;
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

Writer::Pending Writer::pending_of(const std::filesystem::path& path) {
  const std::string key = key_of(path);
  Pending pending;
  std::lock_guard guard(lock);
  const Job* latest = nullptr;
  auto take = [&](const Job& job) {
    for (const auto& state : job.writes) {
      pending.writes.emplace_back(state);
    }
    latest = &job;
  };
  if (current && current->key == key) {
    take(*current);
  }
  for (const Job& job : queue) {
    if (job.key == key) {
      take(job);
    }
  }
  // Only the latest content is what the file will hold; bytes still to be
  // made are not known yet, and the file reads as stored meanwhile.
  if (latest != nullptr && !latest->make) {
    pending.content = stored_file::ReadResult(latest->bytes);
  } else if (auto found = unflushed.find(key); latest == nullptr && found != unflushed.end()) {
    pending.content = found->second;
  }
  return pending;
}

std::optional<std::string> Writer::pending_content(const std::filesystem::path& path) {
  Pending pending = pending_of(path);
  if (pending.writes.empty()) {
    return std::nullopt;
  }
  Access::record_read(pending.writes);
  if (pending.writes.empty() || !pending.content || !*pending.content) {
    return std::nullopt;
  }
  return std::move(**pending.content);
}

std::optional<stored_file::ReadResult> Writer::standing_content(const std::filesystem::path& path) {
  Pending pending = pending_of(path);
  Access::record_read(pending.writes);
  return std::move(pending.content);
}

Reading Writer::read_with_basis(const std::filesystem::path& path) {
  Pending pending = pending_of(path);
  Reading reading;
  reading.text = pending.content ? std::move(*pending.content) : stored_file::read(path);
  reading.pending = std::move(pending.writes);
  Access::record_read(reading.pending);
  return reading;
}

Writes Writer::pending() {
  std::lock_guard guard(lock);
  Writes writes;
  auto take = [&writes](const Job& job) {
    for (const auto& state : job.writes) {
      writes.emplace_back(state);
    }
  };
  if (current) {
    take(*current);
  }
  std::ranges::for_each(queue, take);
  return writes;
}

std::optional<Write> Writer::find(Sequence number) {
  std::lock_guard guard(lock);
  auto found = known.find(number);
  if (found == known.end()) {
    return std::nullopt;
  }
  if (auto state = found->second.lock()) {
    return Write(std::move(state));
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> Writer::unfinished_now() const {
  std::vector<std::filesystem::path> files;
  auto add = [&files](const std::filesystem::path& path) {
    if (std::ranges::find(files, path) == files.end()) {
      files.push_back(path);
    }
  };
  if (current) {
    add(current->path);
  }
  for (const Job& job : queue) {
    add(job.path);
  }
  std::ranges::for_each(outside, add);
  return files;
}

std::vector<UnfinishedFile> Writer::unfinished_writes() {
  std::lock_guard guard(lock);
  std::vector<UnfinishedFile> files;
  for (auto& path : unfinished_now()) {
    const std::string key = key_of(path);
    // A write waiting behind the one under way has not touched the file.
    const bool later_waits = std::ranges::any_of(queue, [&key](const Job& job) { return job.key == key; });
    const auto seen = progress.find(key);
    const auto last = seen == progress.end() ? std::nullopt : std::optional(seen->second);
    if (!later_waits && last == atomic_file::Step::folder_flushed) {
      continue;
    }
    files.push_back({std::move(path), !later_waits && last == atomic_file::Step::renamed});
  }
  return files;
}

bool Writer::written_now(const std::string& key) const {
  return (current && current->key == key) ||
         std::ranges::any_of(outside, [&key](const auto& path) { return key_of(path) == key; });
}

void Writer::note_step(atomic_file::Step step, const std::filesystem::path& path) {
  std::lock_guard guard(lock);
  if (const std::string key = key_of(path); written_now(key)) {
    progress[key] = step;
  }
}

void Writer::forget_progress(const std::string& key) {
  if (!written_now(key)) {
    progress.erase(key);
  }
}

Job Writer::take_next() {
  Job job = std::move(queue.front());
  queue.pop_front();
  for (auto later = queue.begin(); later != queue.end();) {
    if (later->key != job.key) {
      ++later;
      continue;
    }
    job.bytes = std::move(later->bytes);
    job.make = std::move(later->make);
    job.replace = std::move(later->replace);
    job.writes.insert(job.writes.end(), later->writes.begin(), later->writes.end());
    job.basis.insert(job.basis.end(), later->basis.begin(), later->basis.end());
    later = queue.erase(later);
  }
  return job;
}

void Writer::record(const std::vector<StatePtr>& writes, const atomic_file::Result& result) {
  const auto now = std::chrono::steady_clock::now();
  for (const auto& state : writes) {
    state->outcome = result;
    state->ended_at = now;
    recently_ended.push_back(state);
  }
}

void Writer::fail_dependents(const std::string& key, const std::string& reason) {
  // The basis of a write always ended or waits before it: one pass in order
  // sees every failure that a later write could rest on.
  for (auto later = queue.begin(); later != queue.end();) {
    if (later->key == key || failed_basis(later->basis) != nullptr) {
      record(later->writes, std::unexpected(reason));
      later = queue.erase(later);
    } else {
      ++later;
    }
  }
}

void Writer::settle_unflushed(const Job& job,
                              const atomic_file::Result& result,
                              std::optional<stored_file::ReadResult> before) {
  if (result) {
    unflushed.erase(job.key);
    return;
  }
  const auto seen = progress.find(job.key);
  if (before && seen != progress.end() && seen->second == atomic_file::Step::renamed) {
    unflushed.insert_or_assign(job.key, std::move(*before));
  }
}

void Writer::drain(std::unique_lock<std::mutex>& guard) {
  while (!queue.empty()) {
    current = take_next();
    Job& job = *current;
    progress.erase(job.key);
    atomic_file::Result result;
    if (const WriteState* failed = failed_basis(job.basis)) {
      result = std::unexpected(failed->outcome->error());
    } else {
      auto hook = before_write;
      std::optional<stored_file::ReadResult> before;
      if (auto found = unflushed.find(job.key); found != unflushed.end()) {
        before = found->second;
      }
      guard.unlock();
      // Made bytes (a picture) are nobody's reading.
      if (!before && !job.make) {
        before = stored_file::read(job.path);
      }
      result = run_job(job, hook);
      guard.lock();
      settle_unflushed(job, result, std::move(before));
    }
    record(job.writes, result);
    if (!result) {
      fail_dependents(job.key, result.error());
    }
    const std::string key = job.key;
    current.reset();
    forget_progress(key);
    idle.notify_all();
    guard.unlock();
    kavo_ui::WakeHandle().wake();
    guard.lock();
  }
  draining = false;
  idle.notify_all();
}

} // namespace

Sequence Write::number() const {
  return state->number;
}

const std::filesystem::path& Write::path() const {
  return state->path;
}

std::optional<atomic_file::Result> Write::outcome() const {
  return writer().outcome(*state);
}

std::optional<atomic_file::Result> outcome_of(const Writes& writes) {
  std::optional<atomic_file::Result> failure;
  for (const Write& write : writes) {
    auto ended = write.outcome();
    if (!ended) {
      return std::nullopt;
    }
    if (!*ended && !failure) {
      failure = std::move(ended);
    }
  }
  return failure.value_or(atomic_file::Result{});
}

Writes unended(const Writes& writes) {
  Writes left;
  std::ranges::copy_if(writes, std::back_inserter(left), [](const Write& write) { return !write.ended(); });
  return left;
}

void add_writes(Writes& writes, const Writes& more) {
  for (const Write& write : more) {
    if (std::ranges::find(writes, write) == writes.end()) {
      writes.push_back(write);
    }
  }
}

Write submit(const std::filesystem::path& path, std::string bytes, Replace replace, const Writes& basis) {
  Job job;
  job.path = path;
  job.bytes = std::move(bytes);
  job.replace = std::move(replace);
  return writer().submit(std::move(job), basis);
}

Write submit_made(const std::filesystem::path& path, Make make, Replace replace) {
  Job job;
  job.path = path;
  job.make = std::move(make);
  job.replace = std::move(replace);
  return writer().submit(std::move(job), {});
}

std::expected<Write, std::string> write(const std::filesystem::path& path, std::string bytes, const Writes& basis) {
  if (auto writable = atomic_file::check_writable(path, bytes); !writable) {
    return std::unexpected(writable.error());
  }
  // Durable before anyone is told it is stored: the folder's entry too.
  Write queued = submit(
      path,
      std::move(bytes),
      [](const std::filesystem::path& target, std::string_view text) {
        return atomic_file::write(target, text, atomic_file::Durability::new_file);
      },
      basis);
  // Written at once (no background, a quick failure, a failed basis): said
  // at once.
  if (auto ended = queued.outcome(); ended && !*ended) {
    return std::unexpected(std::move(ended->error()));
  }
  return queued;
}

stored_file::ReadResult read(const std::filesystem::path& path) {
  if (auto standing = standing_content(path)) {
    return std::move(*standing);
  }
  return stored_file::read(path);
}

Reading read_with_basis(const std::filesystem::path& path) {
  return writer().read_with_basis(path);
}

std::optional<std::string> pending_content(const std::filesystem::path& path) {
  return writer().pending_content(path);
}

std::optional<stored_file::ReadResult> standing_content(const std::filesystem::path& path) {
  return writer().standing_content(path);
}

Writes pending() {
  return writer().pending();
}

std::optional<Write> find(Sequence number) {
  return writer().find(number);
}

bool busy() {
  return writer().busy();
}

bool wait_idle(std::chrono::milliseconds patience) {
  return writer().wait_idle(patience);
}

std::vector<std::filesystem::path> unfinished_files() {
  return writer().unfinished_files();
}

std::vector<UnfinishedFile> unfinished_writes() {
  return writer().unfinished_writes();
}

void run_in_background(bool background) {
  writer().run_in_background(background);
}

ReadRecorder::ReadRecorder() : outer(innermost_recorder) {
  innermost_recorder = this;
}

ReadRecorder::~ReadRecorder() {
  innermost_recorder = outer;
}

WriteInProgress::WriteInProgress(std::filesystem::path written) : path(std::move(written)) {
  writer().begin_outside(path);
}

WriteInProgress::~WriteInProgress() {
  writer().end_outside(path);
}

void set_before_write(std::function<void(const std::filesystem::path&)> hook) {
  writer().set_before_write(std::move(hook));
}

} // namespace file_writer
