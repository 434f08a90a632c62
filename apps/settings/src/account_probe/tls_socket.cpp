/*
 * Provides the network steps under the probes: resolving a name within a time limit, connecting to
 * the first address that answers, and running TLS over that socket with trust limited to given
 * anchors. Addresses flow from the resolver to the connector, which returns an owning descriptor;
 * the TLS stream takes it over and reaches it through a custom OpenSSL BIO. Timeouts have to be
 * set on the socket before the stream's first read, since that read performs the handshake. The
 * store and name checks are separate functions because the DAV probe applies them to libcurl's
 * context too.
 */
#include "account_probe/tls_socket.hpp"

#include <channel/channel.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace settings {

std::expected<std::vector<SocketAddress>, std::string> resolve_with_system(const std::string& host,
                                                                           std::uint16_t port) {
  const std::string failure = "server name could not be resolved";
  // The C interface stops at a zero byte, so "a.example\0.b" would silently resolve as
  // "a.example".
  if (host.find('\0') != std::string::npos) {
    return std::unexpected(failure);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // Passing the port as the service puts it into each returned address, so connecting needs no
  // further change to them.
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
    return std::unexpected(failure);
  }
  std::vector<SocketAddress> addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // Keeps the copy below inside the fixed storage.
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) {
      continue;
    }
    SocketAddress address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

} // namespace settings

namespace settings::probe_detail {

// Closes the descriptor held so far, then takes the other's and leaves -1 there, so one object
// alone closes it. The self check keeps an assignment to itself from closing a descriptor still in
// use.
SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) {
      ::close(fd);
    }
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

SocketFd::~SocketFd() {
  if (fd >= 0) {
    ::close(fd);
  }
}

std::expected<std::vector<SocketAddress>, ResolveFailure>
resolve_server(const Resolver& resolver, const std::string& host, std::uint16_t port, std::chrono::milliseconds wait) {
  using Answer = std::expected<std::vector<SocketAddress>, std::string>;
  // getaddrinfo cannot be given a timeout, so it runs on a detached thread and the probe waits on
  // a channel. After a timeout that thread lives on until the resolver returns.
  auto [sender, receiver] = channel::make_channel<Answer>();
  try {
    // The thread owns copies of everything it reads: the probe may be gone
    // when it answers, and then the send fails silently.
    std::thread([resolver, host, port, sender = std::move(sender)]() mutable {
      try {
        sender.send(resolver ? resolver(host, port) : resolve_with_system(host, port));
      } catch (...) {
        // Dropping the sender tells the probe the resolver ended.
      }
    }).detach();
  } catch (const std::system_error&) {
    // A thread that cannot be started is reported like a timeout, as is a resolver that throws, so
    // callers have no extra case to handle.
    return std::unexpected(ResolveFailure::timed_out);
  }
  auto answer = receiver.recv_timeout(wait);
  if (!answer) {
    return std::unexpected(ResolveFailure::timed_out);
  }
  if (!*answer) {
    return std::unexpected(ResolveFailure::failed);
  }
  if (answer->value().empty()) {
    return std::unexpected(ResolveFailure::empty);
  }
  return std::move(answer->value());
}

namespace {

std::string error_text(int error) {
  return std::system_category().message(error);
}

// Rounds up, so 0.4 ms waits 1 ms instead of returning at once. Negative values become 0, because
// poll takes them as waiting without end, and the upper bound keeps the conversion to int in
// range.
int poll_timeout(Clock::duration remaining) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 0, 1'000'000));
}

// One attempt; the error text on failure.
std::expected<SocketFd, std::string> connect_one(const SocketAddress& address, Clock::duration remaining) {
  // Non-blocking, so that connect returns at once with EINPROGRESS and poll sets the limit; a
  // blocking connect could wait for the system's own, much longer timeout. Close-on-exec keeps the
  // descriptor out of programs started meanwhile.
  SocketFd socket(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) {
    return std::unexpected(error_text(errno));
  }
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) {
      return std::unexpected(error_text(errno));
    }
    pollfd entry{socket.get(), POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&entry, 1, poll_timeout(remaining));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      return std::unexpected(error_text(ETIMEDOUT));
    }
    // The socket becomes writable both when the connection stands and when it failed; SO_ERROR
    // tells which, with 0 meaning connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return std::unexpected(error_text(errno));
    }
    if (error != 0) {
      return std::unexpected(error_text(error));
    }
  }
  // Back to blocking mode, on which the send and receive timeouts depend: a non-blocking read
  // would fail with EAGAIN before the server had a chance to answer.
  int flags = ::fcntl(socket.get(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(error_text(errno));
  }
  return socket;
}

} // namespace

// Tries the addresses in order and returns the first that connects. They share the deadline: with
// 8 s in total, a first address failing after 3 s leaves 5 s for the second. On failure the text
// is that of the last attempt, or none when the list is empty or the deadline had already passed.
std::expected<SocketFd, std::optional<std::string>> connect_any(const std::vector<SocketAddress>& addresses,
                                                                Clock::time_point deadline) {
  std::optional<std::string> last_error;
  for (const auto& address : addresses) {
    auto now = Clock::now();
    if (now >= deadline) {
      break;
    }
    auto attempt = connect_one(address, deadline - now);
    if (attempt) {
      return std::move(*attempt);
    }
    last_error = std::move(attempt.error());
  }
  return std::unexpected(std::move(last_error));
}

bool set_socket_timeouts(int fd, std::chrono::milliseconds timeout) {
  if (timeout <= std::chrono::milliseconds::zero()) {
    return false; // a zero timeval would mean "wait for ever"
  }
  timeval value{};
  // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

// Tries an address first, then the rules for host names: labels of 1 to 63 letters, digits,
// hyphens or underscores, with no hyphen at either end. "::1" is an address and "mail.example." a
// name, while "a..b" fails on its empty label and "1.2.3" on its numeric last one.
ServerNameKind server_name_kind(std::string_view name) {
  std::string text(name);
  unsigned char address[sizeof(in6_addr)];
  if (text.find('\0') == std::string::npos &&
      (::inet_pton(AF_INET, text.c_str(), address) == 1 || ::inet_pton(AF_INET6, text.c_str(), address) == 1)) {
    return ServerNameKind::ip;
  }
  // One trailing dot marks a fully qualified name and is ignored; a second one leaves an empty
  // label, which is refused.
  if (name.ends_with('.')) {
    name.remove_suffix(1);
  }
  if (name.empty() || name.size() > 253) {
    return ServerNameKind::invalid;
  }
  std::string_view last_label;
  while (true) {
    auto dot = name.find('.');
    std::string_view label = name.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return ServerNameKind::invalid;
    }
    for (char c : label) {
      bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!allowed) {
        return ServerNameKind::invalid;
      }
    }
    last_label = label;
    if (dot == std::string_view::npos) {
      break;
    }
    name.remove_prefix(dot + 1);
  }
  // A name ending in a numeric label would read as a malformed address.
  if (last_label.find_first_not_of("0123456789") == std::string_view::npos) {
    return ServerNameKind::invalid;
  }
  return ServerNameKind::dns;
}

// The caller owns the returned store and passes it on to a context. Entries that do not parse as a
// certificate are left out, so if none parses the store is empty and no server verifies.
X509_STORE* anchor_store(const std::vector<std::string>& anchors) {
  auto crypto = openssl_library::crypto();
  if (!crypto) {
    return nullptr;
  }
  const openssl_library::Crypto& c = **crypto;
  // No lookup methods: the system's store and the SSL_CERT_FILE and
  // SSL_CERT_DIR variables are never consulted.
  X509_STORE* store = c.store_new();
  if (store == nullptr) {
    return nullptr;
  }
  for (const auto& der : anchors) {
    // A separate pointer, because the parser moves it past the bytes it has read.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    X509* certificate = c.certificate_from_der(nullptr, &bytes, static_cast<long>(der.size()));
    if (certificate != nullptr) {
      c.store_add_certificate(store, certificate);
      // The store holds its own reference, so this one has to be released.
      c.certificate_free(certificate);
    }
  }
  // Failed parses leave entries in the thread's error queue, where a later TLS call could take
  // them for its own.
  c.clear_error();
  return store;
}

// Has to run before the handshake, which does the actual comparison. An invalid name returns
// false, so callers must stop instead of connecting with no name check.
bool verify_server_name(X509_VERIFY_PARAM* param, const std::string& server_name) {
  auto crypto = openssl_library::crypto();
  if (!crypto) {
    return false;
  }
  const openssl_library::Crypto& c = **crypto;
  switch (server_name_kind(server_name)) {
  case ServerNameKind::dns:
    // A wildcard must fill a whole label, so "m*.example" matches nothing, and a name in the
    // certificate's subject does not count, just its alternative names.
    c.verify_set_host_flags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    return c.verify_set_host(param, server_name.c_str(), server_name.size()) == 1;
  case ServerNameKind::ip:
    return c.verify_set_ip(param, server_name.c_str()) == 1;
  case ServerNameKind::invalid:
    break;
  }
  return false;
}

std::optional<SslCtxPtr> client_context(const std::vector<std::string>& anchors) {
  auto tls = openssl_library::tls();
  auto crypto = openssl_library::crypto();
  if (!tls || !crypto) {
    return std::nullopt;
  }
  const openssl_library::Tls& t = **tls;
  SslCtxPtr ctx(t.context_new(t.client_method()), SslCtxFree{&t});
  if (!ctx || !t.set_protocol_range(ctx.get(), TLS1_2_VERSION, TLS1_3_VERSION)) {
    (*crypto)->clear_error();
    return std::nullopt;
  }
  X509_STORE* store = anchor_store(anchors);
  if (store == nullptr) {
    return std::nullopt;
  }
  // Ownership of the store passes to the context, so it is not freed here.
  t.context_set_certificate_store(ctx.get(), store);
  // Makes the client abort the handshake when the chain or the name does not verify; without it
  // OpenSSL clients carry on regardless.
  t.context_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // Servers often drop the connection without a TLS close message; this lets OpenSSL report that
  // as a normal end of the session.
  t.context_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  (*crypto)->clear_error();
  return ctx;
}

namespace {

// The BIO callbacks run only on a BIO the library made, so it is open.
const openssl_library::Crypto& opened_crypto() {
  return **openssl_library::crypto();
}

// Clears the retry flags before each transfer, and nothing here sets them again. A socket timeout
// thus reaches the TLS layer as a plain failure, not as a request to repeat the call. The
// descriptor itself is stored as a number in the BIO's data pointer.
int socket_of(BIO* bio) {
  const auto& c = opened_crypto();
  c.bio_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  return static_cast<int>(reinterpret_cast<std::intptr_t>(c.bio_get_data(bio)));
}

// A socket BIO that writes with MSG_NOSIGNAL, so a peer that went away gives
// an error instead of a SIGPIPE for the whole program.
int bio_write(BIO* bio, const char* data, int size) {
  int fd = socket_of(bio);
  ssize_t sent = 0;
  do {
    sent = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int bio_read(BIO* bio, char* data, int size) {
  int fd = socket_of(bio);
  ssize_t got = 0;
  do {
    got = ::recv(fd, data, static_cast<std::size_t>(size), 0);
  } while (got < 0 && errno == EINTR);
  if (got == 0) {
    // Lets bio_ctrl answer OpenSSL's end-of-file query, which separates a closed peer from a read
    // error.
    opened_crypto().bio_set_flags(bio, BIO_FLAGS_IN_EOF);
  }
  return got < 0 ? -1 : static_cast<int>(got);
}

long bio_ctrl(BIO* bio, int command, long, void*) {
  switch (command) {
  // OpenSSL flushes during the handshake and takes 0 as a failure; nothing is buffered here, so
  // there is nothing to do but report success.
  case BIO_CTRL_FLUSH:
    return 1;
  case BIO_CTRL_EOF:
    return opened_crypto().bio_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
  default:
    return 0;
  }
}

int bio_create(BIO* bio) {
  // OpenSSL refuses to read or write through a BIO not marked as initialized.
  opened_crypto().bio_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* socket_method(const openssl_library::Crypto& c) {
  // Made once, even with several probes starting together, and kept for the program's life because
  // each open BIO refers to it. A null result is kept as well.
  static const BIO_METHOD* const method = [&c] {
    BIO_METHOD* made = c.bio_method_new(c.bio_new_index() | BIO_TYPE_SOURCE_SINK, "kavo probe socket");
    if (made != nullptr) {
      c.bio_method_set_write(made, bio_write);
      c.bio_method_set_read(made, bio_read);
      c.bio_method_set_ctrl(made, bio_ctrl);
      c.bio_method_set_create(made, bio_create);
    }
    return made;
  }();
  return method;
}

} // namespace

// Sets up the client side without sending a byte; the handshake waits for the first read or write.
// Checks, name and BIO are all in place by then.
std::optional<TlsStream> TlsStream::open(SSL_CTX* ctx, SocketFd socket, const std::string& server_name) {
  auto tls = openssl_library::tls();
  auto crypto = openssl_library::crypto();
  if (!tls || !crypto) {
    return std::nullopt;
  }
  const openssl_library::Tls& t = **tls;
  const openssl_library::Crypto& c = **crypto;
  const BIO_METHOD* method = socket_method(c);
  if (method == nullptr) {
    return std::nullopt;
  }
  SslPtr ssl(t.connection_new(ctx), SslFree{&t});
  if (!ssl) {
    c.clear_error();
    return std::nullopt;
  }
  // An address is verified against the certificate's addresses and is never
  // sent as the server name.
  bool named =
      verify_server_name(t.connection_verify_parameters(ssl.get()), server_name) &&
      (server_name_kind(server_name) != ServerNameKind::dns || t.set_server_name(ssl.get(), server_name.c_str()));
  BIO* bio = c.bio_new(method);
  if (!named || bio == nullptr) {
    // Nothing owns the BIO yet, so it is freed here; freeing null is allowed when its creation was
    // what failed.
    c.bio_free(bio);
    c.clear_error();
    return std::nullopt;
  }
  c.bio_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket.get())));
  // From here the connection owns the BIO, and the same one serves both directions.
  t.set_bio(ssl.get(), bio, bio);
  t.set_connect_state(ssl.get());
  // Moving the descriptor keeps its number, so the one stored in the BIO stays valid. The BIO does
  // not close it; the stream's socket member does.
  return TlsStream(c, std::move(ssl), std::move(socket));
}

// Returns what has arrived, at least one byte, and performs the handshake if it is still due.
// Timeouts, resets and certificates that do not verify all come back as failed.
std::expected<std::size_t, ReadFailure> TlsStream::read(char* data, std::size_t size) {
  const openssl_library::Tls& t = *ssl.get_deleter().library;
  // The error lookup below also reads the thread's queue, so leftovers from earlier calls would
  // falsify its answer.
  crypto->clear_error();
  errno = 0;
  std::size_t got = 0;
  int result = t.read(ssl.get(), data, size, &got);
  if (result == 1) {
    return got;
  }
  int error = t.get_error(ssl.get(), result);
  // Fetched after get_error, which needs the queue intact, and before the clearing that empties
  // it.
  unsigned long code = crypto->peek_last_error();
  crypto->clear_error();
  if (error == SSL_ERROR_ZERO_RETURN ||
      (error == SSL_ERROR_SSL && ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING)) {
    // A server that ends the stream before the handshake is done is no
    // verified server: that counts as a failure, not as a closed session.
    return std::unexpected(t.handshake_finished(ssl.get()) ? ReadFailure::closed : ReadFailure::failed);
  }
  return std::unexpected(ReadFailure::failed);
}

// Repeats until the whole text is written, moving on by the count each call reports. After a
// failure part of it may already be sent, so the stream is not fit for another command.
bool TlsStream::write_all(std::string_view bytes) {
  const openssl_library::Tls& t = *ssl.get_deleter().library;
  while (!bytes.empty()) {
    crypto->clear_error();
    std::size_t written = 0;
    if (t.write(ssl.get(), bytes.data(), bytes.size(), &written) != 1) {
      crypto->clear_error();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

} // namespace settings::probe_detail
