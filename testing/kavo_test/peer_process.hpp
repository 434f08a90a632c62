#pragma once
// Real peer programs a test starts itself (a private daemon and the clients
// that talk to it): started by full path without a shell, in a process group
// of their own, with only the environment the test gives them, and always
// reaped. Nothing here reaches the host's own services.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavo_test {

// What a client run to its end left behind.
struct PeerOutput {
  int status = -1;
  std::string out;
  std::string err;

  bool success() const { return status == 0; }
};

// Starts argv[0] with `environment` in a new process group; -1 when it could
// not start.
inline pid_t spawn_peer(const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment,
                        const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& entry : environment) {
    env.push_back(const_cast<char*>(entry.c_str()));
  }
  env.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), actions, &attributes, args.data(), env.data()) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Ends a started peer and its group: SIGTERM, then SIGKILL once `grace` has
// passed, and reaps it.
inline void stop_peer(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
  if (pid <= 0) {
    return;
  }
  ::kill(-pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Runs a client to its end and collects both outputs; none when it could
// not start. A client still running after `limit` is killed and reads as
// failed.
inline std::optional<PeerOutput> run_peer(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& environment,
                                          std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const pid_t pid = spawn_peer(argv, environment, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  PeerOutput output;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&output.out, &output.err};
  int open_streams = 2;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pid > 0 && open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(streams, 2, 100) <= 0) {
      continue;
    }
    for (int index = 0; index < 2; ++index) {
      if (streams[index].fd < 0 || streams[index].revents == 0) {
        continue;
      }
      char buffer[4096];
      const auto got = ::read(streams[index].fd, buffer, sizeof buffer);
      if (got <= 0) {
        streams[index].fd = -1;
        --open_streams;
      } else {
        texts[index]->append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  if (pid <= 0) {
    return std::nullopt;
  }
  if (open_streams > 0) {
    ::kill(-pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  output.status = open_streams == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Asks `ready` every 50 ms until it holds or `limit` has passed: only for
// the start-up of a private daemon, which has no other way to say it is up.
template <class Ready> bool wait_until_ready(Ready ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (ready()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

} // namespace kavo_test
