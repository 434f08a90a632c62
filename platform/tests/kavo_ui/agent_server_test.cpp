#include "test_widgets.hpp"

#include <agent_bridge/client.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/testing.hpp>
#include <unix_socket/socket_address.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;

class SocketDir {
public:
  SocketDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "agent-server-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~SocketDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

int connect_to(const std::filesystem::path& socket) {
  auto address = unix_socket::SocketAddress::of(socket);
  if (!address) {
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, address->get(), address->size()) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends every byte, waiting for room; false once the server has gone.
bool send_all(int fd, std::string_view rest) {
  while (!rest.empty()) {
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Sends the bytes and reads `answers` lines back; runs on its own thread
// while the test pumps the loop.
std::vector<std::string> exchange(const std::filesystem::path& socket, std::string bytes, std::size_t answers) {
  int fd = connect_to(socket);
  if (fd < 0) {
    return {"connect failed"};
  }
  (void)send_all(fd, bytes);
  std::string got;
  std::vector<std::string> lines;
  char chunk[4096];
  while (lines.size() < answers) {
    ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) {
      break;
    }
    got.append(chunk, static_cast<std::size_t>(n));
    for (auto newline = got.find('\n'); newline != std::string::npos; newline = got.find('\n')) {
      lines.push_back(got.substr(0, newline));
      got.erase(0, newline + 1);
    }
  }
  ::close(fd);
  return lines;
}

// Waits for the server thread to reach a state; bounded, so a server that
// never does fails the test instead of hanging it.
template <class Condition> bool eventually(Condition condition) {
  for (int spin = 0; spin < 2'000'000; ++spin) {
    if (condition()) {
      return true;
    }
    std::this_thread::yield();
  }
  return condition();
}

struct Served {
  SocketDir dir;
  std::unique_ptr<Driver> driver;
  ActionRoad* road = nullptr;
  std::unique_ptr<AgentServer> server;
  std::filesystem::path socket;

  // The socket is "agent.sock" in the folder `below` the test's own.
  explicit Served(std::chrono::milliseconds idle_limit = agent_idle_limit,
                  AgentServer::IdleClock clock = {},
                  const std::filesystem::path& below = "kavo-settings") {
    auto journal = std::make_shared<test::Journal>();
    driver = std::move(Driver::open(test::describe(std::make_unique<test::Box>("root", journal))).value());
    auto installed = std::make_unique<ActionRoad>();
    road = installed.get();
    driver->loop().set_invocation_road(std::move(installed));
    socket = dir.path / below / "agent.sock";
    auto started = AgentServer::start(driver->loop(), *road, socket, idle_limit, std::move(clock));
    if (!started) {
      throw std::runtime_error("the agent server did not start: " + started.error());
    }
    server = std::move(*started);
  }

  // Runs `client` on a thread of its own while frames serve it.
  template <class Client> void serve_while(Client client) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      client();
      done = true;
      driver->loop().wake();
    });
    while (!done) {
      driver->surface().wait(std::nullopt);
      driver->loop().run_frame();
    }
    thread.join();
  }

  // Runs the exchange while frames serve it.
  std::vector<std::string> ask(std::string bytes, std::size_t answers) {
    std::vector<std::string> lines;
    serve_while([&] { lines = exchange(socket, std::move(bytes), answers); });
    return lines;
  }
};

TEST(AgentServer, MakesItsFolderAndSocketPrivate) {
  Served served;
  struct stat info {};
  ASSERT_EQ(::stat(served.socket.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700U);
  ASSERT_EQ(::stat(served.socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// A runtime folder too deep for a socket address: the socket is served at
// its path all the same, the client reaches it, and a second start finds it
// live instead of taking it over.
TEST(AgentServer, ServesASocketDeeperThanAnAddressHolds) {
  Served served(agent_idle_limit, {}, std::filesystem::path(std::string(120, 'r')) / "kavo-settings");
  ASSERT_GT(served.socket.native().size(), sizeof(sockaddr_un{}.sun_path));
  struct stat info {};
  ASSERT_EQ(::stat(served.socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  std::expected<Json, std::string> answer = std::unexpected("not asked");
  served.serve_while([&] {
    auto client = agent_bridge::Client::connect(served.socket);
    if (client) {
      answer = client->ask(Json{{"op", "state"}}, std::chrono::seconds(60));
    } else {
      answer = std::unexpected(client.error());
    }
  });
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_TRUE(answer->contains("section")) << answer->dump();

  auto second = AgentServer::start(served.driver->loop(), *served.road, served.socket);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "another Settings window serves " + served.socket.string());
}

TEST(AgentServer, AnswersEveryLineAndGoesOnAfterBadOnes) {
  Served served;
  std::string bytes = "{\"op\":\n" + std::string(agent_bridge::max_line_bytes + 10, 'x') +
                      "\n{\"op\":\"fly\"}\n{\"op\":\"invoke\",\"resource\":\"nowhere\",\"action\":\"x\"}\n"
                      "{\"op\":\"state\"}\n";
  auto lines = served.ask(bytes, 5);
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_NE(lines[0].find("malformed JSON"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("longer than 1 MiB"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("unknown op"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("nowhere"), std::string::npos) << lines[3];
  auto state = Json::parse(lines[4]);
  EXPECT_TRUE(state.contains("section"));
  EXPECT_TRUE(state["last_outcome"].is_null());
  EXPECT_TRUE(state["focused"].is_null()) << "nothing has the focus yet";
}

TEST(AgentServer, WritesTheNextDrawnFrameAsAPng) {
  Served served;
  auto target = served.dir.path / "shot.png";
  Json request;
  request["op"] = "screenshot";
  request["path"] = target.string();
  auto lines = served.ask(request.dump() + "\n", 1);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(Json::parse(lines[0])["path"], target.string());
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(AgentServer, NeverWritesAScreenshotOverAFileThatIsNotAPicture) {
  Served served;
  auto notes = served.dir.path / "notes.png";
  kavo_test::write_file(notes, "my notes");
  auto folder = served.dir.path / "folder.png";
  std::filesystem::create_directory(folder);
  for (const auto& target : {notes, folder}) {
    Json request;
    request["op"] = "screenshot";
    request["path"] = target.string();
    auto lines = served.ask(request.dump() + "\n", 1);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(Json::parse(lines[0])["error"], target.string() + " exists and is not a PNG image; it was left as it is");
  }
  EXPECT_EQ(kavo_test::read_file(notes), "my notes");
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // An earlier picture is replaced.
  auto shot = served.dir.path / "shot.png";
  Json request;
  request["op"] = "screenshot";
  request["path"] = shot.string();
  ASSERT_EQ(served.ask(request.dump() + "\n", 1).size(), 1U);
  auto again = served.ask(request.dump() + "\n", 1);
  ASSERT_EQ(again.size(), 1U);
  EXPECT_EQ(Json::parse(again[0])["path"], shot.string()) << again[0];
}

// The picture is drawn on the window's thread and encoded and written off
// it: while its write waits on the disk the window answers, and the picture
// is answered only once its file is whole.
TEST(AgentServer, AScreenshotIsAnsweredOnceItsFileIsWholeAndTheWindowGoesOnMeanwhile) {
  Served served;
  kavo_test::SlowDisk disk;
  auto& loop = served.driver->loop();
  const auto target = served.dir.path / "shot.png";
  std::optional<Json> shot;
  answer_request(
      loop, *served.road, agent_bridge::ScreenshotRequest{target}, [&](Json answer) { shot = std::move(answer); });
  served.driver->pump();
  ASSERT_TRUE(disk.reached(1)) << "the picture's write waits on the disk";
  EXPECT_FALSE(disk.waited_on_owner()) << "nothing was written on the window's thread";
  EXPECT_FALSE(shot) << "no answer before the file is whole";
  EXPECT_FALSE(std::filesystem::exists(target));

  std::optional<Json> state;
  answer_request(loop, *served.road, agent_bridge::StateRequest{}, [&](Json answer) { state = std::move(answer); });
  EXPECT_TRUE(state) << "the window answers meanwhile";
  served.driver->pump();
  EXPECT_FALSE(shot);

  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  served.driver->pump();
  ASSERT_TRUE(shot) << "the writer's wake brings the answer";
  EXPECT_EQ((*shot)["path"], target.string());
  EXPECT_EQ(kavo_test::read_file(target).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(AgentServer, AClientThatHangsUpWhileItsRequestRunsIsNoLongerPolled) {
  Served served;
  int fd = connect_to(served.socket);
  ASSERT_GE(fd, 0);
  std::string request = "{\"op\":\"state\"}\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(eventually([&] { return served.server->watched_connections() == 1; }));
  ::close(fd);
  // No frame runs: the request is still posted when the hang-up comes.
  EXPECT_TRUE(eventually([&] { return served.server->watched_connections() == 0; }))
      << "the hung-up connection would wake the server thread again and again";
  // Its answer finds no one; the server goes on serving.
  served.driver->loop().run_frame();
  auto lines = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(Json::parse(lines[0]).contains("section"));
}

// The socket goes with the window: an answer handed back before it goes
// still reaches its client (a ticket given is known to its agent), and a
// request the window has not answered (it never will) ends its client's
// connection at once rather than when the process ends.
TEST(AgentServer, AsItGoesItSendsTheAnswersHandedBackAndEndsEveryConnection) {
  Served served;
  std::vector<std::string> answered;
  std::thread first([&] { answered = exchange(served.socket, "{\"op\":\"state\"}\n", 1); });
  (void)served.driver->surface().wait(std::nullopt);
  served.driver->loop().run_frame();

  int fd = connect_to(served.socket);
  ASSERT_GE(fd, 0);
  // Bounded only so a connection left open fails the test instead of hanging it.
  const timeval patience{60, 0};
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience)), 0);
  ASSERT_TRUE(send_all(fd, "{\"op\":\"state\"}\n"));
  // Posted to the loop, which runs no frame before the server goes.
  (void)served.driver->surface().wait(std::nullopt);
  served.server.reset();

  first.join();
  ASSERT_EQ(answered.size(), 1U);
  EXPECT_TRUE(Json::parse(answered[0]).contains("section")) << answered[0];
  char byte = 0;
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the unanswered connection was left open: " << std::strerror(errno);
  ::close(fd);
  served.driver->loop().run_frame();
}

// A clock the test moves, shared with the server's thread.
struct MovedClock {
  std::shared_ptr<std::atomic<std::chrono::nanoseconds::rep>> at =
      std::make_shared<std::atomic<std::chrono::nanoseconds::rep>>(0);

  AgentServer::IdleClock clock() const {
    return [at = at] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(at->load())); };
  }
  void move_to(const Served& served, std::chrono::nanoseconds to) const {
    at->store(to.count());
    served.server->look_at_idle_connections();
  }
};

// The idle limit is measured on a clock the test moves.
TEST(AgentServer, ClosesAConnectionIdleLongerThanTheLimit) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  int fd = connect_to(served.socket);
  ASSERT_GE(fd, 0);
  while (served.server->watched_connections() == 0) {
    std::this_thread::yield();
  }
  auto move_to = [&](std::chrono::nanoseconds at) { moved.move_to(served, at); };
  move_to(agent_idle_limit - std::chrono::milliseconds(1));
  // Another client's exchange ends after the server looked again.
  Json request;
  request["op"] = "state";
  ASSERT_EQ(served.ask(request.dump() + "\n", 1).size(), 1U);
  char byte = 0;
  EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "still open just before the limit";

  move_to(agent_idle_limit);
  // The server ends the silent connection; the read sees its end.
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
  ::close(fd);
}

// Reads until the server ends the connection; the lines it got before.
std::size_t lines_until_closed(int fd) {
  std::size_t lines = 0;
  char chunk[65536];
  ssize_t n = 0;
  while ((n = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {
    lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
  }
  // Requests it never read make the end a reset rather than an end of file.
  EXPECT_TRUE(n == 0 || errno == ECONNRESET) << std::strerror(errno);
  return lines;
}

TEST(AgentServer, AClientThatNeverReadsHoldsLittleAndIsClosedWhenItsAnswersStayUnreadForTheIdleLimit) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  int fd = connect_to(served.socket);
  ASSERT_GE(fd, 0);
  // The answer repeats the unknown id: 200 KiB for every request.
  const std::string request = R"({"op":"resolve","id":")" + std::string(200 << 10, 'x') + "\"}\n";
  constexpr std::size_t requests = 40;
  std::thread sender([&] {
    for (std::size_t i = 0; i < requests && send_all(fd, request); ++i) {
    }
  });
  auto frames_until = [&](auto condition) {
    for (int frame = 0; frame < 200'000; ++frame) {
      if (condition()) {
        return true;
      }
      served.driver->loop().run_frame();
      std::this_thread::yield();
    }
    return condition();
  };
  EXPECT_TRUE(frames_until([&] { return served.server->unread_answer_bytes() >= agent_unread_answer_cap; }));
  // Many more frames: no further request is taken while the answers wait.
  for (int frame = 0; frame < 2000; ++frame) {
    served.driver->loop().run_frame();
    std::this_thread::yield();
  }
  EXPECT_LE(served.server->unread_answer_bytes(), agent_unread_answer_cap + request.size());

  moved.move_to(served, agent_idle_limit - std::chrono::milliseconds(1));
  ASSERT_EQ(served.ask("{\"op\":\"state\"}\n", 1).size(), 1U) << "another client is served meanwhile";
  EXPECT_GT(served.server->unread_answer_bytes(), 0U) << "still open just before the limit";

  moved.move_to(served, agent_idle_limit);
  // Reading before the server has looked would make the connection active
  // again at the moved time, and it would never be closed.
  ASSERT_TRUE(eventually([&] { return served.server->unread_answer_bytes() == 0; }));
  EXPECT_LT(lines_until_closed(fd), requests);
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  EXPECT_TRUE(eventually([&] { return served.server->unread_answer_bytes() == 0; }));
}

// 32 clients that connect and say nothing fill the server: the next one is
// told so at once, and once the silent ones have been closed for their
// idleness a client is served again.
TEST(AgentServer, AClientBeyondTheConnectionLimitIsToldSoAndServedOnceIdleOnesAreClosed) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  std::vector<int> silent;
  for (int i = 0; i < 32; ++i) {
    silent.push_back(connect_to(served.socket));
    ASSERT_GE(silent.back(), 0);
  }
  ASSERT_TRUE(eventually([&] { return served.server->watched_connections() == silent.size(); }));

  auto refused = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_EQ(Json::parse(refused[0])["error"], std::string(too_many_connections));

  moved.move_to(served, agent_idle_limit);
  for (int fd : silent) {
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
  }
  auto served_again = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(served_again.size(), 1U);
  EXPECT_TRUE(Json::parse(served_again[0]).contains("section")) << served_again[0];
}

// 32 clients that each send the first bytes of a request line and then a
// byte now and then fill the server; once their lines have taken the line
// limit they are told so and closed, and another client is served.
TEST(AgentServer, ThirtyTwoSlowSendersAreClosedAtTheLineLimitAndAnotherClientIsServed) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  std::vector<int> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(connect_to(served.socket));
    ASSERT_GE(slow.back(), 0);
    ASSERT_TRUE(send_all(slow.back(), "{"));
  }
  ASSERT_TRUE(eventually([&] { return served.server->unfinished_lines() == slow.size(); }));

  // A byte more does not make a line younger.
  moved.move_to(served, agent_request_line_limit / 2);
  for (int fd : slow) {
    ASSERT_TRUE(send_all(fd, "\""));
  }
  moved.move_to(served, agent_request_line_limit - std::chrono::milliseconds(1));
  auto refused = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_EQ(Json::parse(refused[0])["error"], std::string(too_many_connections));

  moved.move_to(served, agent_request_line_limit);
  for (int fd : slow) {
    std::string got;
    char chunk[256];
    ssize_t n = 0;
    while ((n = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(n, 0) << "closed";
    EXPECT_EQ(got, agent_bridge::error_answer(request_line_too_slow) + "\n");
    ::close(fd);
  }
  auto served_again = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(served_again.size(), 1U);
  EXPECT_TRUE(Json::parse(served_again[0]).contains("section")) << served_again[0];
}

// A line that ends within the limit is answered, however its bytes came.
TEST(AgentServer, ARequestLineThatEndsWithinTheLineLimitIsAnswered) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  int fd = connect_to(served.socket);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, "{\"op\":"));
  ASSERT_TRUE(eventually([&] { return served.server->unfinished_lines() == 1; }));
  moved.move_to(served, agent_request_line_limit - std::chrono::milliseconds(1));
  ASSERT_TRUE(send_all(fd, "\"state\"}\n"));
  std::string got;
  char chunk[4096];
  for (int frame = 0; frame < 200'000 && got.find('\n') == std::string::npos; ++frame) {
    served.driver->loop().run_frame();
    ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) {
      break;
    }
    if (n > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
    }
    std::this_thread::yield();
  }
  EXPECT_TRUE(Json::parse(got.substr(0, got.find('\n')), nullptr, false).contains("section")) << got;
  ::close(fd);
}

// 32 clients that keep sending requests and never read: each holds no more
// than the cap of answers (and one answer more), every one is closed once
// its answers have stayed unread for the idle limit, and a client is then
// served.
TEST(AgentServer, ThirtyTwoClientsThatSendAndNeverReadHoldLittleAndAreClosedAfterTheIdleLimit) {
  MovedClock moved;
  Served served(agent_idle_limit, moved.clock());
  // The answer repeats the unknown id: 64 KiB for every request.
  const std::string request = R"({"op":"resolve","id":")" + std::string(64 << 10, 'x') + "\"}\n";
  constexpr std::size_t clients = 32;
  struct Sender {
    int fd = -1;
    std::size_t sent = 0;
  };
  std::vector<Sender> senders;
  for (std::size_t i = 0; i < clients; ++i) {
    int fd = connect_to(served.socket);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
    senders.push_back({fd, 0});
  }
  // Sends whatever each socket takes now, request after request, without
  // waiting.
  auto send_more = [&] {
    for (auto& sender : senders) {
      while (true) {
        const std::size_t at = sender.sent % request.size();
        ssize_t n = ::send(sender.fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
          break;
        }
        sender.sent += static_cast<std::size_t>(n);
      }
    }
  };
  const std::size_t filled = clients * agent_unread_answer_cap;
  bool piled_up = false;
  for (int frame = 0; frame < 200'000 && !piled_up; ++frame) {
    send_more();
    served.driver->loop().run_frame();
    std::this_thread::yield();
    piled_up = served.server->unread_answer_bytes() >= filled;
  }
  ASSERT_TRUE(piled_up) << served.server->unread_answer_bytes();
  // Many more rounds: no further request is taken while the answers wait.
  for (int frame = 0; frame < 2000; ++frame) {
    send_more();
    served.driver->loop().run_frame();
    std::this_thread::yield();
  }
  EXPECT_LE(served.server->unread_answer_bytes(), clients * (agent_unread_answer_cap + request.size()));

  moved.move_to(served, agent_idle_limit - std::chrono::milliseconds(1));
  auto refused = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_EQ(Json::parse(refused[0])["error"], std::string(too_many_connections)) << "told at once, never left waiting";

  moved.move_to(served, agent_idle_limit);
  EXPECT_TRUE(eventually([&] { return served.server->unread_answer_bytes() == 0; }));
  for (auto& sender : senders) {
    ASSERT_EQ(::fcntl(sender.fd, F_SETFL, 0), 0);
    (void)lines_until_closed(sender.fd);
    ::close(sender.fd);
  }
  auto served_again = served.ask("{\"op\":\"state\"}\n", 1);
  ASSERT_EQ(served_again.size(), 1U);
  EXPECT_TRUE(Json::parse(served_again[0]).contains("section")) << served_again[0];
}

TEST(AgentServer, DoesNotTakeOverALiveSocket) {
  Served served;
  auto second = AgentServer::start(served.driver->loop(), *served.road, served.socket);
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().find("another Settings window"), std::string::npos);
}

} // namespace
