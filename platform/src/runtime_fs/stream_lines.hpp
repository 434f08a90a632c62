#pragma once
// One line each way over a connected stream socket, for the client and the
// simulated service alike.

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace runtime_fs::storage {

enum class LineError {
  // More than the cap came before the line's end.
  too_long,
  timed_out,
  // The peer closed the connection, or it failed, before the line's end.
  closed,
  // The stop event was signalled.
  stopped,
};

// Sends `line` and its "\n"; false when the peer is gone.
bool send_line(int fd, std::string_view line);

// The first line the peer sends, without its "\n", read before `deadline`;
// `stop_event` (an eventfd, or -1) ends the wait early.
std::expected<std::string, LineError>
read_line(int fd, std::size_t cap, std::chrono::steady_clock::time_point deadline, int stop_event = -1);

} // namespace runtime_fs::storage
