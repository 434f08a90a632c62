#pragma once
// A client of a running program's agent socket inside the test process: for
// tests that ask it often, where a client program per question would cost
// more than the question.

#include <agent_bridge/protocol.hpp>
#include <unix_socket/socket_address.hpp>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kavo_test {

// Sends the bytes as they are and reads `answers` lines back; fewer when the
// program closes the connection or stays silent past `limit`.
inline std::vector<std::string> agent_exchange(const std::filesystem::path& socket,
                                               const std::string& bytes,
                                               std::size_t answers,
                                               std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::vector<std::string> lines;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return lines;
  }
  timeval wait{static_cast<time_t>(limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  auto address = unix_socket::SocketAddress::of(socket);
  if (address && ::connect(fd, address->get(), address->size()) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    std::string got;
    char chunk[4096];
    ssize_t n = 0;
    while (lines.size() < answers && (n = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
      for (auto newline = got.find('\n'); newline != std::string::npos; newline = got.find('\n')) {
        lines.push_back(got.substr(0, newline));
        got.erase(0, newline + 1);
      }
    }
  }
  ::close(fd);
  return lines;
}

// Whether a program's log says it runs on without its agent socket: a test
// waiting for the socket stops there instead of at its time limit.
inline bool said_socket_not_opened(const std::string& log) {
  return log.find(agent_bridge::socket_not_opened) != std::string::npos;
}

} // namespace kavo_test
