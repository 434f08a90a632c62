#include <agent_bridge/client.hpp>
#include <agent_bridge/protocol.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t other_user = 65534;

// A server running as another user: it accepts one connection and ends
// with 0 when the client sent nothing before closing it.
pid_t serve_as_other_user(const std::filesystem::path& socket, int ready) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  pid_t child = ::fork();
  if (child != 0) {
    return child;
  }
  if (::setgid(other_user) != 0 || ::setuid(other_user) != 0) {
    ::_exit(2);
  }
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(address.sun_path, 0666) != 0 || ::listen(listener, 1) != 0) {
    ::_exit(3);
  }
  char byte = 1;
  if (::write(ready, &byte, 1) != 1) {
    ::_exit(4);
  }
  int peer = ::accept(listener, nullptr, nullptr);
  if (peer < 0) {
    ::_exit(5);
  }
  char got = 0;
  ::_exit(::recv(peer, &got, 1, 0) == 0 ? 0 : 1);
}

TEST(AgentClient, SendsNothingToASocketAnotherUserServes) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "serving as another user needs root";
  }
  kavo_test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  auto socket = dir.path() / "agent.sock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t server = serve_as_other_user(socket, ready[1]);
  ASSERT_GT(server, 0);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  auto client = agent_bridge::Client::connect(socket);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error(),
            "the socket " + socket.string() + " is not served by this user's Settings; nothing was sent");
  int status = 0;
  ASSERT_EQ(::waitpid(server, &status, 0), server);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's server received bytes or failed";
}

// A server that never takes connections (its backlog full) is an error
// after the connect wait, not a client that waits without end.
TEST(AgentClient, GivesUpOnAServerThatDoesNotTakeTheConnection) {
  kavo_test::TempDir dir;
  auto socket = dir.path() / "agent.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Fills the backlog of one; nothing is ever accepted.
  int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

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
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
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
