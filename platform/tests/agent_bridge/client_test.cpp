#include <agent_bridge/client.hpp>
#include <agent_bridge/protocol.hpp>

#include <kavo_test/temp_dir.hpp>
#include <unix_socket/socket_address.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t other_user = 65534;

// A server running as another user: it accepts one connection and ends
// with 0 when the client sent nothing before closing it. It says on the
// pipe `ready` that it listens; once the pipe `quit` closes, a client that
// never came is no longer waited for (it ends with 6). The parent keeps
// ready[0] and quit[1].
pid_t serve_as_other_user(const std::filesystem::path& socket, const int ready[2], const int quit[2]) {
  auto address = unix_socket::SocketAddress::of(socket);
  pid_t child = ::fork();
  if (child != 0) {
    return child;
  }
  ::close(ready[0]);
  ::close(quit[1]);
  if (::setgid(other_user) != 0 || ::setuid(other_user) != 0) {
    ::_exit(2);
  }
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || !address || ::bind(listener, address->get(), address->size()) != 0 ||
      ::chmod(socket.c_str(), 0666) != 0 || ::listen(listener, 1) != 0) {
    ::_exit(3);
  }
  char byte = 1;
  if (::write(ready[1], &byte, 1) != 1) {
    ::_exit(4);
  }
  pollfd waits[2] = {{listener, POLLIN, 0}, {quit[0], POLLIN, 0}};
  while (::poll(waits, 2, -1) < 0) {
  }
  if ((waits[0].revents & POLLIN) == 0) {
    ::_exit(6);
  }
  int peer = ::accept(listener, nullptr, nullptr);
  if (peer < 0) {
    ::_exit(5);
  }
  char got = 0;
  ::_exit(::recv(peer, &got, 1, 0) == 0 ? 0 : 1);
}

// The folder is deeper than a socket address holds: the other user's
// socket is reached as the program's own would be.
TEST(AgentClient, SendsNothingToASocketAnotherUserServes) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "serving as another user needs root";
  }
  kavo_test::TempDir dir;
  const auto folder = dir.path() / std::string(120, 'r');
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  auto socket = folder / "agent.sock";
  int ready[2];
  int quit[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(quit, O_CLOEXEC), 0);
  pid_t server = serve_as_other_user(socket, ready, quit);
  // Only the server holds these ends now: a server that fails closes them.
  ::close(ready[1]);
  ::close(quit[0]);
  ASSERT_GT(server, 0);
  char byte = 0;
  const auto listening = ::read(ready[0], &byte, 1);
  ::close(ready[0]);

  if (listening == 1) {
    auto client = agent_bridge::Client::connect(socket);
    EXPECT_EQ(client ? std::string("connected") : client.error(),
              "the socket " + socket.string() + " is not served by this user's Settings; nothing was sent");
  }
  ::close(quit[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(server, &status, 0), server);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(listening, 1) << "the other user's server did not listen; it ended with " << WEXITSTATUS(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's server received bytes, failed or got no connection";
}

// A server that never takes connections (its backlog full) is an error
// after the connect wait, not a client that waits without end.
TEST(AgentClient, GivesUpOnAServerThatDoesNotTakeTheConnection) {
  kavo_test::TempDir dir;
  auto socket = dir.path() / "agent.sock";
  auto address = unix_socket::SocketAddress::of(socket);
  ASSERT_TRUE(address) << address.error();
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, address->get(), address->size()), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Fills the backlog of one; nothing is ever accepted.
  int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(waiting, address->get(), address->size()), 0);

  auto client = agent_bridge::Client::connect(socket, std::chrono::milliseconds(1));
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error(), "Settings at " + socket.string() + " did not take the connection within 1 ms");
  ::close(waiting);
  ::close(listener);
}

// A server beyond its connection limit says so and closes the connection:
// the request was never taken, which the client reports as its error.
TEST(AgentClient, AServerThatServesTooManyIsAnErrorNotAnAnswer) {
  kavo_test::TempDir dir;
  auto socket = dir.path() / "agent.sock";
  auto address = unix_socket::SocketAddress::of(socket);
  ASSERT_TRUE(address) << address.error();
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, address->get(), address->size()), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::thread server([listener] {
    int peer = ::accept(listener, nullptr, nullptr);
    std::string line = agent_bridge::error_answer(agent_bridge::too_many_connections) + "\n";
    (void)::send(peer, line.data(), line.size(), MSG_NOSIGNAL);
    ::close(peer);
  });
  auto client = agent_bridge::Client::connect(socket);
  ASSERT_TRUE(client.has_value()) << client.error();
  auto answer = client->ask(nlohmann::ordered_json{{"op", "state"}}, std::chrono::seconds(60));
  server.join();
  ASSERT_FALSE(answer.has_value()) << answer->dump();
  EXPECT_EQ(answer.error(), agent_bridge::too_many_connections);
  ::close(listener);
}

} // namespace
