#include <unix_socket/socket_address.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using unix_socket::SocketAddress;

// A socket path of exactly `length` bytes below `base`: folders of 50 bytes,
// then a name that makes up the rest; none when `base` is already too long.
std::optional<std::filesystem::path> path_of_length(const std::filesystem::path& base, std::size_t length) {
  std::filesystem::path path = base;
  while (path.native().size() + 1 + 50 + 1 + 8 <= length) {
    path /= std::string(50, 'd');
  }
  const std::size_t used = path.native().size() + 1;
  if (used + 1 > length) {
    return std::nullopt;
  }
  std::filesystem::create_directories(path);
  return path / std::string(length - used, 's');
}

// Listens at `path` and connects to it, both through the helper, and sends
// one byte across; the first step that failed, else empty.
std::string bind_connect_and_talk(const std::filesystem::path& path) {
  auto bound_address = SocketAddress::of(path);
  if (!bound_address) {
    return "no address to bind: " + bound_address.error();
  }
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(listener, bound_address->get(), bound_address->size()) != 0 || ::listen(listener, 1) != 0) {
    ::close(listener);
    return "bind failed";
  }
  std::string failed;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
    failed = "no socket at the path itself";
  }
  auto connect_address = SocketAddress::of(path);
  int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (failed.empty() && (!connect_address || ::connect(client, connect_address->get(), connect_address->size()) != 0)) {
    failed = "connect failed";
  }
  char byte = 'k';
  int accepted = failed.empty() ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (failed.empty() && (accepted < 0 || ::send(client, &byte, 1, MSG_NOSIGNAL) != 1 ||
                         ::recv(accepted, &byte, 1, 0) != 1 || byte != 'k')) {
    failed = "nothing came across";
  }
  for (int fd : {accepted, client, listener}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  return failed;
}

// sun_path holds 107 bytes and a terminator; every length serves, the
// longer ones through their folder.
TEST(SocketAddress, ServesASocketAtAPathOfAnyLength) {
  kavo_test::TempDir dir;
  for (std::size_t length : {std::size_t{60}, std::size_t{107}, std::size_t{108}, std::size_t{109}, std::size_t{400}}) {
    SCOPED_TRACE("a path of " + std::to_string(length) + " bytes");
    auto path = path_of_length(dir.path() / std::to_string(length), length);
    if (!path) {
      continue; // the temporary folder alone is longer
    }
    ASSERT_EQ(path->native().size(), length);
    EXPECT_EQ(bind_connect_and_talk(*path), "");
  }
}

TEST(SocketAddress, RefusesWhatNoAddressCanReach) {
  kavo_test::TempDir dir;
  const auto deep = dir.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  struct Case {
    std::string name;
    std::filesystem::path path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a name alone longer than an address",
       deep / (std::string(120, 'n') + ".sock"),
       std::string(unix_socket::path_too_long)},
      {"a deep folder that is not there",
       deep / "missing" / "agent.sock",
       "cannot open the socket's folder: No such file or directory"},
      {"a deep path that ends in a folder",
       deep.string() + "/",
       "the socket path " + deep.string() + "/ names a folder, not a socket"},
  };
  for (const auto& c : cases) {
    auto address = SocketAddress::of(c.path);
    ASSERT_FALSE(address) << c.name;
    EXPECT_EQ(address.error(), c.error) << c.name;
  }
}

} // namespace
