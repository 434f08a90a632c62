#include "test_widgets.hpp"

#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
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

// Sends the bytes and reads `answers` lines back; runs on its own thread
// while the test pumps the loop.
std::vector<std::string> exchange(const std::filesystem::path& socket, std::string bytes, std::size_t answers) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return {"connect failed"};
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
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

struct Served {
  SocketDir dir;
  std::unique_ptr<Driver> driver;
  ActionRoad* road = nullptr;
  std::unique_ptr<AgentServer> server;
  std::filesystem::path socket;

  Served() {
    auto journal = std::make_shared<test::Journal>();
    driver = std::move(Driver::open(test::describe(std::make_unique<test::Box>("root", journal))).value());
    auto installed = std::make_unique<ActionRoad>();
    road = installed.get();
    driver->loop().set_invocation_road(std::move(installed));
    socket = dir.path / "kavo-settings" / "agent.sock";
    server = std::move(AgentServer::start(driver->loop(), *road, socket).value());
  }

  // Runs the exchange while frames serve it.
  std::vector<std::string> ask(std::string bytes, std::size_t answers) {
    std::atomic<bool> done{false};
    std::vector<std::string> lines;
    std::thread client([&] {
      lines = exchange(socket, std::move(bytes), answers);
      done = true;
      driver->loop().wake();
    });
    while (!done) {
      driver->surface().wait(std::nullopt);
      driver->loop().run_frame();
    }
    client.join();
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

TEST(AgentServer, DoesNotTakeOverALiveSocket) {
  Served served;
  auto second = AgentServer::start(served.driver->loop(), *served.road, served.socket);
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().find("another Settings window"), std::string::npos);
}

} // namespace
