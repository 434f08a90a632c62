#include "closing_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>

namespace kavo_ui {
namespace {

// The handler may only write to a pipe: the thread behind it does the rest.
std::atomic<int> signal_pipe{-1};
std::atomic<bool> signalled{false};

void on_signal(int sig) {
  if (signalled.exchange(true)) {
    // Asked twice: the person wants it gone now.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  const int saved_errno = errno;
  const char byte = 1;
  (void)!::write(signal_pipe.load(), &byte, 1);
  errno = saved_errno;
}

} // namespace

bool close_on_signals(std::function<void()> close) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  try {
    std::thread([read_end = fds[0], close = std::move(close)] {
      char byte = 0;
      while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
      }
      close();
    }).detach();
  } catch (const std::exception&) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  signal_pipe = fds[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace kavo_ui
