#pragma once
// One connection to the agent bridge of a running Settings window: a
// request line out, an answer line in (kavo-settings-ctl, and a second start
// of the program asking the first to show its window).

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace agent_bridge {

// How long a client waits for Settings to take its connection, and then
// each request line.
inline constexpr std::chrono::milliseconds default_connect_wait{5000};

class Client {
public:
  // Connects, and refuses a socket whose server runs as another user before
  // anything is sent. A server that does not take the connection (or later a
  // request) within `connect_wait` is an error, not a wait without end.
  static std::expected<Client, std::string> connect(const std::filesystem::path& path,
                                                    std::chrono::milliseconds connect_wait = default_connect_wait);
  Client(Client&& other) noexcept;
  Client& operator=(Client&&) = delete;
  Client(const Client&) = delete;
  ~Client();

  // Sends the request and waits for its answer, at most `wait`. A server
  // that refuses the connection because it serves too many is an error too.
  std::expected<nlohmann::ordered_json, std::string> ask(const nlohmann::ordered_json& request,
                                                         std::chrono::milliseconds wait);

private:
  explicit Client(int fd) : fd(fd) {}
  int fd = -1;
  std::string buffered;
};

} // namespace agent_bridge
