#pragma once
// Stored files written off the window's thread. A write waits on the disk
// (each flush may take a long time on a busy disk); the thread that asks for
// it goes on at once with a handle to the write, and whoever answers for the
// change waits on that handle.
//
// Writes of one file are carried out in the order they were asked for; a
// write that waits behind later ones of the same file is folded into the
// latest (they would replace it anyway), and each of them gets that write's
// outcome. A write that fails fails, at once and with the same reason, every
// write still queued that was built on what it would have left: the writes
// of the same file behind it, and the writes that name it in their basis
// (the writes whose content their maker read while they were still pending).
// A write asked for on a basis that has failed already fails at once. So a
// change that was refused is never stored by a later write.
//
// A reader of a file with a write still to land reads the content that write
// will leave, and may take the handles of the writes it read from as the
// basis of what it writes next.
//
// A write whose new content is in place but whose folder could not be
// flushed fails: the content may not survive a power cut. Until a later write
// of the file lands, a reader finds the file as it was before that write, so
// the same value asked again is written again rather than taken as stored,
// and a later change of the file is made from what was stored.
//
// While a write runs, the window's loop counts it as running work; each
// write is an atomic replacement, flushed with its folder, so a process that
// ends meanwhile leaves the file exactly as it was or as written.

#include <atomic_file/atomic_file.hpp>
#include <stored_file/stored_file.hpp>

#include <expected>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_writer {

// The number of a write, in the order writes were asked for; the first is 1.
using Sequence = std::uint64_t;

struct WriteState;

// One write asked for: its number, its file and, once it has ended, its
// outcome. Copies share the write; the outcome is kept as long as a copy
// lives, so whoever waits for it finds it however late they look.
class Write {
public:
  explicit Write(std::shared_ptr<WriteState> state) : state(std::move(state)) {}

  Sequence number() const;
  const std::filesystem::path& path() const;
  // None while the write waits or runs.
  std::optional<atomic_file::Result> outcome() const;
  bool ended() const { return outcome().has_value(); }

  friend bool operator==(const Write& a, const Write& b) { return a.state == b.state; }

private:
  friend struct Access;
  std::shared_ptr<WriteState> state;
};

// The writes a change rests on: those that hold it and those whose content
// it was built on.
using Writes = std::vector<Write>;

// How the writes ended: none while one of them waits or runs; otherwise the
// reason of the first that failed, or success. No writes: success.
std::optional<atomic_file::Result> outcome_of(const Writes& writes);
// The writes that have not ended yet.
Writes unended(const Writes& writes);
// Adds the writes of `more` that `writes` does not hold yet.
void add_writes(Writes& writes, const Writes& more);

// How the bytes go to the file (which `atomic_file` write, which mode).
using Replace = std::function<atomic_file::Result(const std::filesystem::path&, std::string_view)>;

// Queues the bytes for the file, built on the writes of `basis`, and returns
// the write; the loop running in the process is woken when it has ended.
// Without the background it is written before this returns, unless earlier
// writes still wait.
Write submit(const std::filesystem::path& path, std::string bytes, Replace replace, const Writes& basis = {});

// The bytes of a write that are costly to make (an image to encode), made on
// the writer's thread just before the write; an error fails the write.
using Make = std::function<std::expected<std::string, std::string>()>;

// As `submit`, with bytes that `make` gives on the writer's thread. Until the
// write lands, a reader finds the file as stored.
Write submit_made(const std::filesystem::path& path, Make make, Replace replace);

// Refuses at once what the write would refuse before touching the disk
// (`atomic_file::check_writable`), and a basis that failed; else queues a
// durable `atomic_file::write` of the bytes (the file and its folder are
// flushed), keeping the file's mode. The write, which may still fail later.
std::expected<Write, std::string> write(const std::filesystem::path& path, std::string bytes, const Writes& basis = {});

// The file as a reader will find it once its queued writes land: their
// content, else the file as stored (`stored_file::read`).
stored_file::ReadResult read(const std::filesystem::path& path);

// What `read` gives, with the writes still to land whose content it holds.
struct Reading {
  stored_file::ReadResult text;
  Writes pending;
};
Reading read_with_basis(const std::filesystem::path& path);

// The content the file will have once its queued writes land; none when no
// write of it waits or runs.
std::optional<std::string> pending_content(const std::filesystem::path& path);

// What a reader finds instead of the file as stored: the content of its
// queued writes, or the file as it was before a write whose folder could not
// be flushed (a missing file too); none when the stored file is what a
// reader finds.
std::optional<stored_file::ReadResult> standing_content(const std::filesystem::path& path);

// Every write that waits or runs, of any file.
Writes pending();

// While it lives, collects the writes still to land whose content the
// thread that made it reads (through `read`, `read_with_basis` or
// `pending_content`): what a page built meanwhile rests on, and no write of a
// file it never read. Recorders may nest; each sees every read made while it
// lives.
class ReadRecorder {
public:
  ReadRecorder();
  ~ReadRecorder();
  ReadRecorder(const ReadRecorder&) = delete;
  ReadRecorder& operator=(const ReadRecorder&) = delete;

  // The writes whose content was read, each once, in the order first read.
  const Writes& writes() const { return read; }

private:
  friend struct Access;
  Writes read;
  ReadRecorder* outer = nullptr;
};

// The write with the number, while a copy of it lives or for a while after it
// ended; none for a number the writer no longer knows.
std::optional<Write> find(Sequence number);

// Whether a write waits or runs.
bool busy();

// Blocks the calling thread until no write waits or runs and the writer's
// thread has let go of the queue, at most `patience`; whether the writer is
// idle.
bool wait_idle(std::chrono::milliseconds patience);

// The files of the writes that wait or run, each once, in the order asked.
std::vector<std::filesystem::path> unfinished_files();

// A file whose write would be cut now, and how far it got.
struct UnfinishedFile {
  std::filesystem::path path;
  // The content of its last write is in place (renamed over the file) but
  // its folder is not flushed yet; otherwise the file keeps its earlier
  // content.
  bool replaced = false;
};
// The files of `unfinished_files` that a cut would leave short of their last
// write: a file whose write has made it durable already is not one.
std::vector<UnfinishedFile> unfinished_writes();

// Whether writes run on the writer's thread (the window's program turns it
// on) or on the thread that asks for them, which then waits on the disk (the
// default, for tools and tests that read what they just wrote).
void run_in_background(bool background);

// A stored file written outside the writer's queue (a worker that writes a
// file of its own and waits for it). While it lives, the writer counts as
// busy, so closing waits for it as for the queued writes, and names the file
// if it has to cut it.
class WriteInProgress {
public:
  explicit WriteInProgress(std::filesystem::path path);
  ~WriteInProgress();
  WriteInProgress(const WriteInProgress&) = delete;
  WriteInProgress& operator=(const WriteInProgress&) = delete;

private:
  std::filesystem::path path;
};

// The test seam: runs on the writer's thread before each write, with the
// file's path, so a test can hold a write (a slow disk) until it lets go.
// None removes it.
void set_before_write(std::function<void(const std::filesystem::path&)> hook);

} // namespace file_writer
