#pragma once
// The address of a Unix socket at a path of any length. sun_path holds 107
// bytes, and the device's folder may sit deeper than that leaves (a long
// home or temporary folder): a longer path is reached through its folder,
// held open while the address is in use, as /proc/self/fd/N/NAME.

#include <sys/socket.h>
#include <sys/un.h>

#include <expected>
#include <filesystem>
#include <string>

namespace runtime_fs::storage {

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

} // namespace runtime_fs::storage
