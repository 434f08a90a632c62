#pragma once
// A folder in which a peer program (a daemon a test starts) binds Unix
// sockets. A socket address holds 107 bytes, and the temporary folder may be
// deeper than that leaves: the program's own code and the tests reach such
// a socket through its folder (unix_socket/socket_address.hpp), but a peer
// program only takes a path, and some resolve links to their real path. So
// where the sockets would not fit below the test's folder, the folder is a
// fresh one of /tmp instead, removed with this.

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kavo_test {

class SocketFolder {
public:
  // `name` below `inside` when `room` more bytes (the peer's longest socket
  // path below the folder) still fit an address.
  SocketFolder(const std::filesystem::path& inside, const std::string& name, std::size_t room = 48)
      : folder(inside / name) {
    if (folder.native().size() + room < 108) {
      std::filesystem::create_directories(folder);
      return;
    }
    std::string pattern = "/tmp/kavo-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed in /tmp");
    }
    folder = pattern;
    apart = true;
  }
  ~SocketFolder() {
    if (apart) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
  SocketFolder(const SocketFolder&) = delete;
  SocketFolder& operator=(const SocketFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }
  std::filesystem::path operator/(const std::string& name) const { return folder / name; }

private:
  std::filesystem::path folder;
  bool apart = false;
};

} // namespace kavo_test
