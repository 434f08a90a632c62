#pragma once
// The address of a Unix socket at a path of any length. sun_path holds 107
// bytes, and a runtime, home or temporary folder may sit deeper than that
// leaves: a longer path is reached through its folder, held open while the
// address is in use, as /proc/self/fd/N/NAME. Every bind and connect of a
// Unix socket by path takes its address from here, so no path is copied
// into an address without its length checked.

#include <sys/socket.h>
#include <sys/un.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace unix_socket {

// The reason when even the way through the folder leaves no room for the
// socket's own name.
inline constexpr std::string_view path_too_long = "the socket path is too long";

class SocketAddress {
public:
  // The address of the socket at `path`; the reason when it has none.
  static std::expected<SocketAddress, std::string> of(const std::filesystem::path& path);

  SocketAddress(SocketAddress&& other) noexcept;
  SocketAddress& operator=(SocketAddress&&) = delete;
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  ~SocketAddress();

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
  socklen_t size() const { return sizeof(address); }

private:
  SocketAddress() = default;

  sockaddr_un address{};
  int folder = -1;
};

} // namespace unix_socket
