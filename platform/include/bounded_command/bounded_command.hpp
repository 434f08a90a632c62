#pragma once
// Runs a program with its arguments (never through a shell), optional standard
// input, a time limit and a cap on the collected output. The names of system
// tools are answered by the simulated device's tools program, never by the
// host's binaries (see system_tools.hpp).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bounded_command {

// The cap every system command of the program uses: 1 MiB.
inline constexpr std::size_t default_output_cap = 1'048'576;

// What a command that ran to completion left behind.
struct Output {
  // The exit status; a command ended by a signal reports 128 + the signal number.
  int status = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;

  bool success() const { return status == 0; }
};

enum class ErrorKind {
  // The name is not a tool of the device (no host program is looked up).
  unknown_tool,
  // The program could not be started (missing, not executable …).
  start_failed,
  // The command outlived its time limit and was stopped.
  timed_out,
  // Standard output or standard error grew past the cap; the command was stopped.
  output_too_large,
  // Anything else that kept the command from being watched to its end.
  failed,
};

struct Error {
  ErrorKind kind = ErrorKind::failed;
  std::string text;

  const std::string& display() const { return text; }
};

// Runs the command and blocks until it ends or a limit stops it. Each of
// standard output and standard error may hold at most `output_cap` bytes; more
// is an error, not a truncated output, so no caller parses a cut document. A
// stopped command is killed with its whole process group and reaped.
std::expected<Output, Error> run(std::string_view program,
                                 const std::vector<std::string>& args,
                                 std::optional<std::string_view> input,
                                 std::size_t output_cap,
                                 std::chrono::milliseconds time_limit);

// A command started by `spawn_prepared`; a worker thread watches it.
class AsyncCommand {
public:
  struct State;

  explicit AsyncCommand(std::shared_ptr<State> state, pid_t pid);
  AsyncCommand(AsyncCommand&&) noexcept = default;
  AsyncCommand& operator=(AsyncCommand&&) noexcept = default;
  AsyncCommand(const AsyncCommand&) = delete;
  AsyncCommand& operator=(const AsyncCommand&) = delete;
  // Dropping the handle gives the command up: nobody waits for its outcome any
  // more, but it is not cut off half-way (a privileged apply must not be); it
  // runs on until it ends or reaches its time limit, and is reaped then.
  ~AsyncCommand() = default;

  // None while the command runs; then its output, or the error that ended it.
  // Once finished, every call returns the same result.
  std::expected<std::optional<Output>, Error> try_wait();

  // Calls `notify` once, on the watcher's thread, when the command has ended
  // (at once, on this thread, when it already has): a poller that waits for
  // a wake learns when to look again.
  void on_end(std::function<void()> notify);

  // The process id of the started program (its process group has the same id).
  pid_t pid() const { return child_pid; }

private:
  std::shared_ptr<State> state;
  pid_t child_pid = -1;
};

// While one lives, the commands of this process are stopped as a time limit
// stops them (their whole process group killed and reaped): those running
// at once, with an error, and later ones at their start. A program that
// closes holds one so that nothing it started runs on unwatched. Commands
// run again once the last one is gone.
class StopCommands {
public:
  enum class Reach {
    // Every command but those started under FinishWhileClosing.
    all_but_finishing,
    // Those too: nothing runs on.
    everything,
  };
  explicit StopCommands(Reach reach = Reach::all_but_finishing);
  ~StopCommands();
  StopCommands(const StopCommands&) = delete;
  StopCommands& operator=(const StopCommands&) = delete;

private:
  Reach reach;
};

// While one lives, the commands the calling thread starts are part of a
// change the program finishes as it closes: a StopCommands that does not
// reach everything neither refuses nor stops them, and their own time limit
// still holds.
class FinishWhileClosing {
public:
  FinishWhileClosing();
  ~FinishWhileClosing();
  FinishWhileClosing(const FinishWhileClosing&) = delete;
  FinishWhileClosing& operator=(const FinishWhileClosing&) = delete;
};

// Starts the command without waiting; the same inputs as `run`.
std::expected<AsyncCommand, Error> spawn_prepared(std::string_view program,
                                                  const std::vector<std::string>& args,
                                                  std::optional<std::string_view> input,
                                                  std::size_t output_cap,
                                                  std::chrono::milliseconds time_limit);

} // namespace bounded_command
