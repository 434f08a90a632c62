/*
 * Builds a Unix socket address for a path, even one longer than sun_path can hold. For a long path
 * it opens the parent folder and names the socket through /proc/self/fd, so that address works
 * only while the object, which owns the descriptor, lives.
 */
#include <unix_socket/socket_address.hpp>

#include <text_forms/errno_text.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace unix_socket {
namespace {

bool fits(std::string_view text, const sockaddr_un& address) {
  // Strictly less, which leaves room for the zero that put writes at the end.
  return text.size() < sizeof(address.sun_path);
}

void put(std::string_view text, sockaddr_un& address) {
  std::memcpy(address.sun_path, text.data(), text.size());
  address.sun_path[text.size()] = '\0';
}

} // namespace

std::expected<SocketAddress, std::string> SocketAddress::of(const std::filesystem::path& path) {
  SocketAddress made;
  made.address.sun_family = AF_UNIX;
  if (fits(path.native(), made.address)) {
    put(path.native(), made.address);
    return made;
  }
  const std::string name = path.filename().native();
  if (name.empty()) {
    return std::unexpected("the socket path " + path.string() + " names a folder, not a socket");
  }
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  made.folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (made.folder < 0) {
    return std::unexpected("cannot open the socket's folder: " + text_forms::errno_text(errno));
  }
  // Only the file name's length still counts: descriptor 7 and the name "bus" give
  // "/proc/self/fd/7/bus".
  const std::string through = "/proc/self/fd/" + std::to_string(made.folder) + "/" + name;
  if (!fits(through, made.address)) {
    return std::unexpected(std::string(path_too_long));
  }
  put(through, made.address);
  return made;
}

// The source is left with -1, so only one of the two objects closes the folder.
SocketAddress::SocketAddress(SocketAddress&& other) noexcept
    : address(other.address), folder(std::exchange(other.folder, -1)) {
}

SocketAddress::~SocketAddress() {
  if (folder >= 0) {
    ::close(folder);
  }
}

} // namespace unix_socket
