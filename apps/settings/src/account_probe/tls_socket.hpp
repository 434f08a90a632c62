#pragma once
// The pieces both probes share: resolution on a thread that may outlive the
// probe, the connect loop under one deadline, and a TLS client over the
// socket that trusts only the given anchors.

#include "account_probe/account_prober.hpp"

#include <openssl_library/openssl_library.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::probe_detail {

using Clock = std::chrono::steady_clock;

class SocketFd {
public:
  SocketFd() = default;
  explicit SocketFd(int fd) : fd(fd) {}
  SocketFd(SocketFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  SocketFd& operator=(SocketFd&& other) noexcept;
  ~SocketFd();
  int get() const { return fd; }

private:
  int fd = -1;
};

enum class ResolveFailure { timed_out, failed, empty };

// The addresses of (host, port), waiting at most `wait` for the resolver,
// which runs on a detached thread so that one that hangs only parks it.
std::expected<std::vector<SocketAddress>, ResolveFailure>
resolve_server(const Resolver& resolver, const std::string& host, std::uint16_t port, std::chrono::milliseconds wait);

// The first address that accepts before `deadline`, in order; on failure the
// last attempt's error text, none when no attempt was made.
std::expected<SocketFd, std::optional<std::string>> connect_any(const std::vector<SocketAddress>& addresses,
                                                                Clock::time_point deadline);

// Read and write timeouts of the socket; false when either cannot be set.
bool set_socket_timeouts(int fd, std::chrono::milliseconds timeout);

enum class ServerNameKind { dns, ip, invalid };
ServerNameKind server_name_kind(std::string_view name);

struct SslCtxFree {
  const openssl_library::Tls* library = nullptr;
  void operator()(SSL_CTX* ctx) const { library->context_free(ctx); }
};
struct SslFree {
  const openssl_library::Tls* library = nullptr;
  void operator()(SSL* ssl) const { library->connection_free(ssl); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// A new store holding exactly the anchors (DER); null when none can be made.
X509_STORE* anchor_store(const std::vector<std::string>& anchors);

// Sets the name the server's certificate must carry: a DNS name (never
// matched against the subject's common name, no partial wildcards) or an
// address. False when the name is neither.
bool verify_server_name(X509_VERIFY_PARAM* param, const std::string& server_name);

// A client context for TLS 1.2 and 1.3 whose root store holds exactly the
// anchors (DER), built anew; none when OpenSSL cannot be opened or the
// versions cannot be set.
std::optional<SslCtxPtr> client_context(const std::vector<std::string>& anchors);

enum class ReadFailure { failed, closed };

// A TLS client over a connected socket; the handshake runs inside the first
// read or write. Writes never raise SIGPIPE.
class TlsStream {
public:
  // None when the connection object cannot be made.
  static std::optional<TlsStream> open(SSL_CTX* ctx, SocketFd socket, const std::string& server_name);

  // Up to `size` bytes.
  std::expected<std::size_t, ReadFailure> read(char* data, std::size_t size);
  bool write_all(std::string_view bytes);

private:
  TlsStream(const openssl_library::Crypto& crypto, SslPtr ssl, SocketFd socket)
      : crypto(&crypto), ssl(std::move(ssl)), socket(std::move(socket)) {}
  const openssl_library::Crypto* crypto;
  SslPtr ssl;
  SocketFd socket;
};

} // namespace settings::probe_detail
