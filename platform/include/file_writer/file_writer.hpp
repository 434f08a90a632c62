#pragma once
// Stored files written off the window's thread. A write waits on the disk
// (each flush may take a long time on a busy disk); the thread that asks for
// it goes on at once and learns its outcome later.
//
// Writes of one file are carried out in the order they were asked for; a
// write that waits behind later ones of the same file is folded into the
// latest (they would replace it anyway), and each of them gets that write's
// outcome. A write that fails fails the writes of the same file that wait
// behind it with the same reason: they were built on its content, and the
// file stays as it was. A reader of a file with a write still to land reads
// the content that write will leave.
//
// While a write runs, the window's loop counts it as running work, so a
// closing window gives it its moment; each write is an atomic replacement,
// so a process that ends meanwhile leaves the file exactly as it was.

#include <atomic_file/atomic_file.hpp>
#include <stored_file/stored_file.hpp>

#include <expected>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace file_writer {

// The number of a write, in the order writes were asked for; the first is 1.
using Sequence = std::uint64_t;

// How the bytes go to the file (which `atomic_file` write, which mode).
using Replace = std::function<atomic_file::Result(const std::filesystem::path&, std::string_view)>;

// Queues the bytes for the file and returns the write's number; the loop
// running in the process is woken when it has ended. Without the background
// it is written before this returns, unless earlier writes still wait.
Sequence submit(const std::filesystem::path& path, std::string bytes, Replace replace);

// Refuses at once what the write would refuse before touching the disk
// (`atomic_file::check_writable`), else queues an `atomic_file::write` of
// the bytes, keeping the file's mode; the write's number.
std::expected<Sequence, std::string>
write(const std::filesystem::path& path, std::string bytes, atomic_file::Durability durability);

// The file as a reader will find it once its queued writes land: their
// content, else the file as stored (`stored_file::read`).
stored_file::ReadResult read(const std::filesystem::path& path);

// The content the file will have once its queued writes land; none when no
// write of it waits or runs.
std::optional<std::string> pending_content(const std::filesystem::path& path);

// The number of the last write the calling thread asked for; 0 for none.
Sequence last_submitted_here();

// The number the next write will get.
Sequence next_sequence();

// How the writes numbered from `first` up to, not including, `end` ended:
// none while one of them waits or runs; otherwise the reason of the first
// that failed, or success. Outcomes of long-ended writes are forgotten and
// count as success.
std::optional<atomic_file::Result> outcome_of(Sequence first, Sequence end);

// Whether a write waits or runs.
bool busy();

// Blocks the calling thread until no write waits or runs, at most
// `patience`; whether the writer is idle.
bool wait_idle(std::chrono::milliseconds patience);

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
