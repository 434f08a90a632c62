#include <bounded_command/bounded_command.hpp>
#include <bounded_command/system_tools.hpp>

#include <text_forms/errno_text.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace bounded_command {

struct AsyncCommand::State {
  std::mutex mutex;
  std::optional<std::expected<Output, Error>> result;
  std::function<void()> on_end;
};

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd the loop polls for the child's exit at this pace.
constexpr auto exit_poll_interval = std::chrono::milliseconds(10);
constexpr std::size_t read_chunk = 65536;

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd(fd) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd; }
  bool valid() const { return fd >= 0; }
  void reset() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }

private:
  int fd = -1;
};

using text_forms::errno_text;

// Whether commands are being stopped: an event that stays readable while a
// StopCommands lives, watched by every running command.
struct Stopping {
  std::mutex lock;
  int holders = 0;
  int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

Stopping& stopping() {
  // Never destroyed: a watcher may still look at it while the process exits.
  static auto& state = *new Stopping;
  return state;
}

// The stop of the commands a closing program still lets finish.
Stopping& stopping_everything() {
  static auto& state = *new Stopping;
  return state;
}

// How many FinishWhileClosing guards the calling thread holds.
thread_local int finishing_depth = 0;

// The stop that reaches a command started on this thread now.
Stopping& stop_of_this_thread() {
  return finishing_depth > 0 ? stopping_everything() : stopping();
}

bool commands_stopped() {
  auto& state = stop_of_this_thread();
  std::lock_guard guard(state.lock);
  return state.holders > 0;
}

void hold_stop(Stopping& state) {
  std::lock_guard guard(state.lock);
  if (state.holders++ == 0 && state.event >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(state.event, &one, sizeof one);
  }
}

void release_stop(Stopping& state) {
  std::lock_guard guard(state.lock);
  if (--state.holders == 0 && state.event >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto taken = ::read(state.event, &count, sizeof count);
  }
}

std::string closing_text(std::string_view program, std::string_view what) {
  return std::string(program) + " " + std::string(what) + ": the program is closing";
}

std::string limit_text(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  if (ms % 1000 == 0) {
    auto seconds = ms / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return std::to_string(ms) + " ms";
}

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) {
    return WEXITSTATUS(wait_status);
  }
  if (WIFSIGNALED(wait_status)) {
    return 128 + WTERMSIG(wait_status);
  }
  return -1;
}

// Waits for the child in the background when it cannot be killed (a setuid
// program refuses our signal), so it never stays a zombie.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays unreaped until this process ends.
  }
}

// Stops the whole process group of the command and reaps its leader.
void kill_and_reap(pid_t pid) {
  if (::kill(-pid, SIGKILL) != 0 && ::kill(pid, SIGKILL) != 0 && errno == EPERM) {
    reap_later(pid);
    return;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
}

// One started command with the parent's ends of its standard streams.
class Execution {
public:
  Execution(std::string program,
            pid_t pid,
            Fd input_fd,
            Fd out_fd,
            Fd err_fd,
            std::string input,
            std::size_t cap,
            std::chrono::milliseconds limit)
      : program(std::move(program)), pid(pid), input_fd(std::move(input_fd)), out_fd(std::move(out_fd)),
        err_fd(std::move(err_fd)), input(std::move(input)), cap(cap), limit(limit), deadline(Clock::now() + limit),
        stop_event(stop_of_this_thread().event) {
    int raw = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (raw >= 0) {
      pid_fd = Fd(raw);
    }
  }
  Execution(Execution&& other) noexcept
      : program(std::move(other.program)), pid(other.pid), pid_fd(std::move(other.pid_fd)),
        input_fd(std::move(other.input_fd)), out_fd(std::move(other.out_fd)), err_fd(std::move(other.err_fd)),
        input(std::move(other.input)), input_offset(other.input_offset), cap(other.cap), limit(other.limit),
        deadline(other.deadline), stop_event(other.stop_event), output(std::move(other.output)), exited(other.exited),
        reaped(std::exchange(other.reaped, true)) {}
  Execution(const Execution&) = delete;
  Execution& operator=(const Execution&) = delete;
  Execution& operator=(Execution&&) = delete;

  ~Execution() {
    if (!reaped) {
      kill_and_reap(pid);
    }
  }

  pid_t child_pid() const { return pid; }

  std::expected<Output, Error> run_to_end() {
    while (!exited || out_fd.valid() || err_fd.valid()) {
      if (exited) {
        // Whatever the command wrote is in the pipes already; a background
        // process that inherited them must not keep us waiting.
        drain(out_fd, output.stdout_bytes);
        drain(err_fd, output.stderr_bytes);
        break;
      }
      auto now = Clock::now();
      if (now >= deadline) {
        return stop(ErrorKind::timed_out, program + " did not finish within " + limit_text(limit) + " and was stopped");
      }
      if (auto step = wait_for_events(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)); !step) {
        return std::unexpected(step.error());
      }
      if (too_large()) {
        return stop(ErrorKind::output_too_large,
                    program + " wrote more than " + std::to_string(cap) + " bytes of output and was stopped");
      }
    }
    if (too_large()) {
      return std::unexpected(
          Error{ErrorKind::output_too_large, program + " wrote more than " + std::to_string(cap) + " bytes of output"});
    }
    return std::move(output);
  }

private:
  std::expected<void, Error> wait_for_events(std::chrono::milliseconds remaining) {
    std::vector<pollfd> fds;
    if (input_fd.valid()) {
      fds.push_back({input_fd.get(), POLLOUT, 0});
    }
    if (out_fd.valid()) {
      fds.push_back({out_fd.get(), POLLIN, 0});
    }
    if (err_fd.valid()) {
      fds.push_back({err_fd.get(), POLLIN, 0});
    }
    if (pid_fd.valid()) {
      fds.push_back({pid_fd.get(), POLLIN, 0});
    }
    if (stop_event >= 0) {
      fds.push_back({stop_event, POLLIN, 0});
    }
    auto timeout = pid_fd.valid() ? remaining : std::min(remaining, exit_poll_interval);
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(timeout.count(), 1)));
    if (ready < 0 && errno != EINTR) {
      return stop(ErrorKind::failed, "could not watch " + program + ": " + errno_text(errno));
    }
    for (const auto& p : fds) {
      if (p.revents == 0) {
        continue;
      }
      if (p.fd == stop_event) {
        return stop(ErrorKind::failed, closing_text(program, "was stopped before it finished"));
      }
      if (p.fd == input_fd.get()) {
        feed_input();
      } else if (p.fd == out_fd.get()) {
        collect(out_fd, output.stdout_bytes);
      } else if (p.fd == err_fd.get()) {
        collect(err_fd, output.stderr_bytes);
      }
    }
    check_exit();
    return {};
  }

  void feed_input() {
    while (input_offset < input.size()) {
      auto n =
          ::send(input_fd.get(), input.data() + input_offset, input.size() - input_offset, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        input_offset += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      }
      // The command closed its input early: it does not want the rest.
      break;
    }
    ::shutdown(input_fd.get(), SHUT_WR);
    input_fd.reset();
  }

  void collect(Fd& fd, std::string& into) {
    char buffer[read_chunk];
    auto n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      fd.reset();
    }
  }

  void drain(Fd& fd, std::string& into) {
    while (fd.valid() && into.size() <= cap) {
      char buffer[read_chunk];
      auto n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        fd.reset();
      }
    }
    fd.reset();
  }

  void check_exit() {
    int status = 0;
    auto done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      output.status = exit_status_of(status);
      exited = true;
      reaped = true;
    } else if (done < 0 && errno == ECHILD) {
      // Someone else reaped it (SIGCHLD ignored): its status is lost.
      output.status = -1;
      exited = true;
      reaped = true;
    }
  }

  bool too_large() const { return output.stdout_bytes.size() > cap || output.stderr_bytes.size() > cap; }

  std::unexpected<Error> stop(ErrorKind kind, std::string text) {
    kill_and_reap(pid);
    reaped = true;
    return std::unexpected(Error{kind, std::move(text)});
  }

  std::string program;
  pid_t pid;
  Fd pid_fd;
  Fd input_fd;
  Fd out_fd;
  Fd err_fd;
  std::string input;
  std::size_t input_offset = 0;
  std::size_t cap;
  std::chrono::milliseconds limit;
  Clock::time_point deadline;
  // The event of the stop that reaches this command.
  int stop_event;
  Output output;
  bool exited = false;
  bool reaped = false;
};

class SpawnSetup {
public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return std::unexpected(errno);
  }
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Standard input is a socket so that writing to a command that stopped reading
// gives EPIPE without a SIGPIPE for the whole process.
std::expected<Pipe, int> make_input_channel() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return std::unexpected(errno);
  }
  ::shutdown(fds[0], SHUT_WR);
  ::shutdown(fds[1], SHUT_RD);
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

void reset_signals(posix_spawnattr_t& attributes) {
  sigset_t empty;
  sigemptyset(&empty);
  ::posix_spawnattr_setsigmask(&attributes, &empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ}) {
    sigaddset(&defaults, sig);
  }
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
}

std::expected<Execution, Error> start(std::string_view program,
                                      const std::vector<std::string>& args,
                                      std::optional<std::string_view> input,
                                      std::size_t output_cap,
                                      std::chrono::milliseconds time_limit) {
  if (commands_stopped()) {
    return std::unexpected(Error{ErrorKind::failed, closing_text(program, "was not started")});
  }
  auto resolved = resolve(program, args);
  if (!resolved) {
    return std::unexpected(resolved.error());
  }
  auto failure = [&](int error) {
    return std::unexpected(
        Error{ErrorKind::start_failed, "could not start " + std::string(program) + ": " + errno_text(error)});
  };
  auto out = make_pipe();
  auto err = make_pipe();
  if (!out || !err) {
    return failure(!out ? out.error() : err.error());
  }
  std::optional<Pipe> in;
  if (input) {
    auto channel = make_input_channel();
    if (!channel) {
      return failure(channel.error());
    }
    in = std::move(*channel);
  }

  SpawnSetup setup;
  if (in) {
    ::posix_spawn_file_actions_adddup2(&setup.actions, in->read_end.get(), STDIN_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(&setup.actions, out->write_end.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&setup.actions, err->write_end.get(), STDERR_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // Its own process group, so that a stop reaches everything it started.
  ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  reset_signals(setup.attributes);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(resolved->argv.size() + 1);
  for (auto& arg : resolved->argv) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawned =
      ::posix_spawn(&pid, resolved->executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (spawned != 0) {
    return failure(spawned);
  }
  out->write_end.reset();
  err->write_end.reset();
  Fd input_fd;
  if (in) {
    in->read_end.reset();
    input_fd = std::move(in->write_end);
    set_nonblocking(input_fd.get());
  }
  set_nonblocking(out->read_end.get());
  set_nonblocking(err->read_end.get());
  return Execution(std::string(program),
                   pid,
                   std::move(input_fd),
                   std::move(out->read_end),
                   std::move(err->read_end),
                   input ? std::string(*input) : std::string(),
                   output_cap,
                   time_limit);
}

} // namespace

std::expected<Output, Error> run(std::string_view program,
                                 const std::vector<std::string>& args,
                                 std::optional<std::string_view> input,
                                 std::size_t output_cap,
                                 std::chrono::milliseconds time_limit) {
  auto execution = start(program, args, input, output_cap, time_limit);
  if (!execution) {
    return std::unexpected(execution.error());
  }
  return execution->run_to_end();
}

StopCommands::StopCommands(Reach reach) : reach(reach) {
  hold_stop(stopping());
  if (reach == Reach::everything) {
    hold_stop(stopping_everything());
  }
}

StopCommands::~StopCommands() {
  if (reach == Reach::everything) {
    release_stop(stopping_everything());
  }
  release_stop(stopping());
}

FinishWhileClosing::FinishWhileClosing() {
  ++finishing_depth;
}

FinishWhileClosing::~FinishWhileClosing() {
  --finishing_depth;
}

AsyncCommand::AsyncCommand(std::shared_ptr<State> state, pid_t pid) : state(std::move(state)), child_pid(pid) {
}

std::expected<std::optional<Output>, Error> AsyncCommand::try_wait() {
  if (!state) {
    return std::unexpected(Error{ErrorKind::failed, "the command handle is empty"});
  }
  std::lock_guard lock(state->mutex);
  if (!state->result) {
    return std::optional<Output>();
  }
  if (!*state->result) {
    return std::unexpected(state->result->error());
  }
  return std::optional<Output>(**state->result);
}

void AsyncCommand::on_end(std::function<void()> notify) {
  if (!state || !notify) {
    return;
  }
  {
    std::lock_guard lock(state->mutex);
    if (!state->result) {
      state->on_end = std::move(notify);
      return;
    }
  }
  notify();
}

std::expected<AsyncCommand, Error> spawn_prepared(std::string_view program,
                                                  const std::vector<std::string>& args,
                                                  std::optional<std::string_view> input,
                                                  std::size_t output_cap,
                                                  std::chrono::milliseconds time_limit) {
  auto execution = start(program, args, input, output_cap, time_limit);
  if (!execution) {
    return std::unexpected(execution.error());
  }
  auto state = std::make_shared<AsyncCommand::State>();
  pid_t pid = execution->child_pid();
  try {
    // The watcher owns the command: it collects the output, enforces the
    // limits and reaps the child, whether or not the handle is still held.
    std::thread([state, watched = std::move(*execution)]() mutable {
      auto result = watched.run_to_end();
      std::function<void()> notify;
      {
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        notify = std::move(state->on_end);
      }
      if (notify) {
        notify();
      }
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(Error{ErrorKind::failed, "could not watch " + std::string(program) + ": " + e.what()});
  }
  return AsyncCommand(std::move(state), pid);
}

} // namespace bounded_command
