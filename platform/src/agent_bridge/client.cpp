/*
 * Connects to the Settings socket and exchanges JSON objects with it, one per line. `connect`
 * bounds the wait, checks which user serves the socket and hands the open descriptor to a
 * `Client`, which closes it when destroyed. `ask` sends one request and reads until a full line
 * has come; bytes after that line stay in `buffered` for the next call. Failures come back as text
 * for people to read.
 */
#include <agent_bridge/client.hpp>
#include <agent_bridge/protocol.hpp>
#include <text_forms/json_nesting.hpp>
#include <unix_socket/socket_address.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace agent_bridge {

namespace {

// Whole seconds are shown as seconds: 2000 gives "2 s", 1500 gives "1500 ms".
std::string wait_text(std::chrono::milliseconds wait) {
  auto ms = wait.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

std::expected<Client, std::string> Client::connect(const std::filesystem::path& path,
                                                   std::chrono::milliseconds connect_wait) {
  auto address = unix_socket::SocketAddress::of(path);
  if (!address) {
    return std::unexpected("cannot reach Settings at " + path.string() + ": " + address.error());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::unexpected(std::string("cannot create a socket: ") + std::strerror(errno));
  }
  // A Unix socket's connect waits for room in the server's backlog as long
  // as a send may wait; so does a request line a server does not read.
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::max(connect_wait, std::chrono::milliseconds(1)));
  // 1500 ms splits into 1 second and 500000 microseconds. The wait was raised to at least 1 ms
  // because a zero timeout means no limit at all.
  timeval limit{static_cast<time_t>(micros.count() / 1'000'000), static_cast<suseconds_t>(micros.count() % 1'000'000)};
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  if (::connect(fd, address->get(), address->size()) != 0) {
    // Kept before `close`, which may overwrite errno.
    int error = errno;
    ::close(fd);
    // These codes mean the send timeout ran out; others, such as a refused connection, fall
    // through to the general message.
    if (error == EAGAIN || error == EINPROGRESS) {
      return std::unexpected("Settings at " + path.string() + " did not take the connection within " +
                             wait_text(connect_wait));
    }
    return std::unexpected("cannot reach Settings at " + path.string() + ": " + std::strerror(error));
  }
  // Requests carry the person's settings: a socket another user serves
  // hears nothing.
  ucred peer{};
  socklen_t size = sizeof(peer);
  // The kernel supplies the peer's user id, so the server cannot claim another. If it cannot be
  // read, that counts as a mismatch.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
    ::close(fd);
    return std::unexpected("the socket " + path.string() + " is not served by this user's Settings; nothing was sent");
  }
  return Client(fd);
}

// The source is left with -1, which its destructor skips; otherwise both objects would close the
// same descriptor.
Client::Client(Client&& other) noexcept : fd(std::exchange(other.fd, -1)), buffered(std::move(other.buffered)) {
}

Client::~Client() {
  if (fd >= 0) {
    ::close(fd);
  }
}

std::expected<nlohmann::ordered_json, std::string> Client::ask(const nlohmann::ordered_json& request,
                                                               std::chrono::milliseconds wait) {
  // The dumped JSON has no raw line break, since those inside strings are escaped, so the added
  // newline is the only one and ends the request.
  std::string line = answer_line(request) + '\n';
  std::string_view rest = line;
  // A server that refuses the connection says why and closes it, maybe
  // before the request is sent: its answer is still read.
  std::optional<std::string> send_failure;
  while (!rest.empty() && !send_failure) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end the
    // process. One call may take only part of the line, hence the loop.
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // The send timeout set in `connect` has run out. It limits each `send` call, not the loop as a
    // whole.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return std::unexpected("Settings did not take the request in time");
    }
    if (n <= 0) {
      send_failure = std::string("cannot send the request: ") + std::strerror(errno);
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // After a failed send the deadline is already past, so only an answer that has arrived by now is
  // picked up.
  auto deadline = send_failure ? std::chrono::steady_clock::now() : std::chrono::steady_clock::now() + wait;
  while (buffered.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    // A negative timeout would make `poll` wait forever, so a passed deadline becomes 0, which
    // still checks once.
    int ready = ::poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      // A failed send is the earlier cause, so it is reported in preference to the missing answer.
      return std::unexpected(send_failure.value_or("Settings did not answer in time"));
    }
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) {
      return std::unexpected(send_failure.value_or("Settings closed the connection"));
    }
    buffered.append(chunk, static_cast<std::size_t>(n));
  }
  auto newline = buffered.find('\n');
  std::string answer = buffered.substr(0, newline);
  // With "{}\n{" buffered, the answer is "{}" and "{" stays for the next call.
  buffered.erase(0, newline + 1);
  if (text_forms::json_nests_too_deep(answer)) {
    return std::unexpected("Settings answered with JSON that nests too deeply");
  }
  // With exceptions turned off, malformed text gives a discarded value, tested next.
  auto parsed = nlohmann::ordered_json::parse(answer, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return std::unexpected("Settings answered something that is not a JSON object");
  }
  // Not an answer to the request: the connection was not taken.
  if (auto error = parsed.find("error");
      error != parsed.end() && error->is_string() && error->get_ref<const std::string&>() == too_many_connections) {
    return std::unexpected(std::string(too_many_connections));
  }
  // Any other "error" member is left in the object for the caller to look at.
  return parsed;
}

} // namespace agent_bridge
