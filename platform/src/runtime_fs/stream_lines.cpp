/*
 * Moves single newline-ended lines over a stream socket. Sending repeats until the whole line is
 * out; receiving gathers chunks until a newline shows up, under a size cap, a deadline and an
 * optional stop descriptor. What arrives after the first newline is dropped, so a connection suits
 * one line per direction.
 */
#include "stream_lines.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace runtime_fs::storage {

bool send_line(int fd, std::string_view line) {
  std::string whole(line);
  whole += '\n';
  std::string_view rest = whole;
  while (!rest.empty()) {
    // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE, which by default ends the process,
    // instead of returning an error.
    ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::expected<std::string, LineError>
read_line(int fd, std::size_t cap, std::chrono::steady_clock::time_point deadline, int stop_event) {
  std::string line;
  while (line.find('\n') == std::string::npos) {
    if (line.size() > cap) {
      return std::unexpected(LineError::too_long);
    }
    // Rounds down to whole milliseconds, so 0.9 ms left already counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::unexpected(LineError::timed_out);
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop_event, POLLIN, 0}};
    int ready = ::poll(waits, stop_event >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0) {
      return std::unexpected(LineError::closed);
    }
    if (stop_event >= 0 && (waits[1].revents & POLLIN) != 0) {
      return std::unexpected(LineError::stopped);
    }
    if (ready == 0) {
      continue;
    }
    char chunk[65536];
    ssize_t received = ::recv(fd, chunk, sizeof(chunk), 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received <= 0) {
      return std::unexpected(LineError::closed);
    }
    line.append(chunk, static_cast<std::size_t>(received));
  }
  line.resize(line.find('\n'));
  // The check in the loop misses a long line whose newline came in the same chunk: with a cap of
  // 10, a first chunk of 20 bytes and a newline is caught only here.
  if (line.size() > cap) {
    return std::unexpected(LineError::too_long);
  }
  return line;
}

} // namespace runtime_fs::storage
