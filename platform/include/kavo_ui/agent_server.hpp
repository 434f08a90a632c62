#pragma once
// The agent bridge: serves the action road to other processes of the user
// over a Unix socket, one JSON request and one JSON answer per line
// (agent_bridge/protocol.hpp).
//
// A thread of its own accepts connections and reads lines; every request is
// answered on the user-interface thread, posted to the frame loop. Requests
// of one connection are answered one at a time, in order. Peers of another
// user are refused. The socket's folder is made 0700 (a folder named by
// $KAVO_SETTINGS_SOCKET must already be the user's) and the socket 0600.
// A connection that waits for its next request longer than the idle limit
// is closed, and so is one whose answers stay unread that long; one whose
// request line takes longer than the line limit from its first byte to its
// newline is told so and closed, so slow senders cannot hold every place
// for long; one whose
// client hung up is no longer polled while its request runs, and its answer
// is dropped. A client that does not read its answers holds at most
// agent_unread_answer_cap bytes of them (and one answer more): its next
// request waits until it reads. Beyond the connection limit a client is told
// so at once and its connection closed.

#include <agent_bridge/protocol.hpp>
#include <kavo_ui/action_road.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kavo_ui {

class FrameLoop;

// Answers one request on the user-interface thread, at once or (a
// screenshot) after the next frame, through `answer`.
void answer_request(FrameLoop& loop,
                    ActionRoad& road,
                    const agent_bridge::Request& request,
                    std::function<void(nlohmann::ordered_json)> answer);

inline constexpr std::chrono::milliseconds agent_idle_limit = std::chrono::seconds(60);
// A client sends a request line at once (kavo-settings-ctl gives the server
// 5 s to take it); more than this is a sender that holds a place.
inline constexpr std::chrono::milliseconds agent_request_line_limit = std::chrono::seconds(10);
// The answer to a connection closed for it.
inline constexpr std::string_view request_line_too_slow = "the request line did not end within 10 seconds";
inline constexpr std::size_t agent_unread_answer_cap = std::size_t{256} << 10;
// The answer to a connection beyond the limit.
inline constexpr std::string_view too_many_connections = agent_bridge::too_many_connections;

class AgentServer {
public:
  // The time a connection's idleness and its request lines are measured on;
  // called on the server's thread.
  using IdleClock = std::function<std::chrono::steady_clock::time_point()>;

  // Binds the socket and starts serving; an error when the path cannot be
  // used (another instance serves it, a folder of another user). Without a
  // clock, idleness and request lines are measured on the steady clock.
  static std::expected<std::unique_ptr<AgentServer>, std::string>
  start(FrameLoop& loop,
        ActionRoad& road,
        const std::filesystem::path& path,
        std::chrono::milliseconds idle_limit = agent_idle_limit,
        IdleClock clock = {});
  // Stops serving and removes the socket.
  ~AgentServer();
  AgentServer(const AgentServer&) = delete;
  AgentServer& operator=(const AgentServer&) = delete;

  const std::filesystem::path& path() const;
  // Wakes the server's thread, which closes the connections idle longer
  // than the limit by now, and those whose request line took longer than
  // its limit: a test calls it after moving its clock.
  void look_at_idle_connections() const;
  // The connections whose request line had begun and not ended at the last
  // poll.
  std::size_t unfinished_lines() const;
  // The connections the server polled last: those with something to read or
  // to write.
  std::size_t watched_connections() const;
  // The bytes of answers that waited for their clients at the last poll.
  std::size_t unread_answer_bytes() const;

  struct State;

private:
  explicit AgentServer(std::shared_ptr<State> state);
  std::shared_ptr<State> state;
};

} // namespace kavo_ui
