#pragma once
// TLS test peers for the account probe: a throwaway certificate authority
// with server certificates made by the `openssl` command, and a scripted
// server on a thread (OpenSSL's server side) that answers byte for byte what
// a test tells it and records everything the client sent after the handshake.

#include "kavo_test/peer_process.hpp"
#include "kavo_test/temp_dir.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavo_test {

struct TestCertificates {
  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  std::filesystem::path ca_pem;
  // The CA as DER, for a prober's anchors.
  std::string ca_der;
  // Subject alternative names DNS:localhost, DNS:imap.example.test (the
  // preset host of a new mail account at example.test), IP:127.0.0.1 and
  // IP:::1.
  std::filesystem::path server_pem;
  std::filesystem::path server_key;
  // DNS:localhost only.
  std::filesystem::path bare_pem;
  std::filesystem::path bare_key;
};

// Made with the openssl command in about 100 ms; none when it fails.
inline std::optional<TestCertificates> make_test_certificates() {
  TestCertificates made;
  const auto& dir = made.dir->path();
  std::filesystem::permissions(dir, std::filesystem::perms(0755));
  const std::string openssl = "/usr/bin/openssl";
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir.string()};
  auto run = [&](std::vector<std::string> argv) {
    auto output = run_peer(argv, env);
    return output && output->success();
  };
  const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto with = [](std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  made.ca_pem = dir / "ca.pem";
  if (!run(with({openssl, "req", "-x509"},
                with(ec_key,
                     {"-keyout",
                      (dir / "ca.key").string(),
                      "-out",
                      made.ca_pem.string(),
                      "-subj",
                      "/CN=Kavo Test CA",
                      "-days",
                      "2",
                      "-addext",
                      "basicConstraints=critical,CA:TRUE",
                      "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"})))) {
    return std::nullopt;
  }
  auto server = [&](const std::string& name, const std::string& names) {
    write_file(dir / (name + ".ext"), "subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n");
    return run(with({openssl, "req", "-new"},
                    with(ec_key,
                         {"-keyout",
                          (dir / (name + ".key")).string(),
                          "-out",
                          (dir / (name + ".csr")).string(),
                          "-subj",
                          "/CN=localhost"}))) &&
           run({openssl,
                "x509",
                "-req",
                "-in",
                (dir / (name + ".csr")).string(),
                "-CA",
                made.ca_pem.string(),
                "-CAkey",
                (dir / "ca.key").string(),
                "-CAcreateserial",
                "-days",
                "2",
                "-extfile",
                (dir / (name + ".ext")).string(),
                "-out",
                (dir / (name + ".pem")).string()});
  };
  if (!server("server", "DNS:localhost,DNS:imap.example.test,IP:127.0.0.1,IP:::1") ||
      !server("bare", "DNS:localhost") ||
      !run({openssl, "x509", "-in", made.ca_pem.string(), "-outform", "DER", "-out", (dir / "ca.der").string()})) {
    return std::nullopt;
  }
  made.server_pem = dir / "server.pem";
  made.server_key = dir / "server.key";
  made.bare_pem = dir / "bare.pem";
  made.bare_key = dir / "bare.key";
  made.ca_der = read_file(dir / "ca.der");
  for (const auto& file : {made.server_key, made.bare_key}) {
    std::filesystem::permissions(file, std::filesystem::perms(0644));
  }
  return made;
}

// One accepted TLS session of a scripted peer.
class TlsPeerSession {
public:
  explicit TlsPeerSession(SSL* ssl) : ssl(ssl) {}
  void send(std::string_view bytes) {
    std::size_t written = 0;
    while (!bytes.empty() && SSL_write_ex(ssl, bytes.data(), bytes.size(), &written) == 1) {
      bytes.remove_prefix(written);
    }
  }
  // Up to and including the next LF; what is left when the client closes.
  std::string read_line() {
    while (pending.find('\n') == std::string::npos && fill()) {
    }
    auto end = pending.find('\n');
    std::string line = pending.substr(0, end == std::string::npos ? pending.size() : end + 1);
    pending.erase(0, line.size());
    return line;
  }
  // Exactly `size` bytes, fewer when the client closes first.
  std::string read_bytes(std::size_t size) {
    while (pending.size() < size && fill()) {
    }
    std::string bytes = pending.substr(0, size);
    pending.erase(0, bytes.size());
    return bytes;
  }
  // Reads until the client closes.
  void drain() {
    while (fill()) {
    }
  }
  // Ends the session at once with a close notification instead of reading
  // on until the client closes.
  void close() {
    SSL_shutdown(ssl);
    closed = true;
  }
  bool closed_by_script() const { return closed; }
  const std::string& received() const { return all; }

private:
  bool fill() {
    char buffer[4096];
    std::size_t got = 0;
    if (SSL_read_ex(ssl, buffer, sizeof buffer, &got) != 1) {
      return false;
    }
    pending.append(buffer, got);
    all.append(buffer, got);
    return true;
  }
  SSL* ssl;
  std::string pending;
  std::string all;
  bool closed = false;
};

// A TLS server on 127.0.0.1 (a port the kernel picks) serving one session
// with `script`, then reading until the client closes. `received()` is
// everything the client sent after the handshake.
class ScriptedTlsPeer {
public:
  using Script = std::function<void(TlsPeerSession&)>;

  ScriptedTlsPeer(const std::filesystem::path& certificate, const std::filesystem::path& key, Script script)
      : ctx(SSL_CTX_new(TLS_server_method())) {
    SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    bound_port = ntohs(address.sin_port);
    thread = std::thread([this, script = std::move(script)] { serve(script); });
  }
  ~ScriptedTlsPeer() {
    finish();
    SSL_CTX_free(ctx);
  }
  ScriptedTlsPeer(const ScriptedTlsPeer&) = delete;
  ScriptedTlsPeer& operator=(const ScriptedTlsPeer&) = delete;

  std::uint16_t port() const { return bound_port; }
  // Ends the peer (a client that never came is no longer waited for) and
  // gives what it received.
  std::string received() {
    finish();
    std::lock_guard lock(mutex);
    return bytes;
  }
  // Whether any client connected, even one that never finished a handshake.
  bool connected() {
    finish();
    return accepted.load();
  }

private:
  void serve(const Script& script) {
    int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      return;
    }
    accepted = true;
    timeval limit{20, 0}; // only against a client that hangs: never reached by a passing test
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
      TlsPeerSession session(ssl);
      script(session);
      if (!session.closed_by_script()) {
        session.drain();
      }
      std::lock_guard lock(mutex);
      bytes = session.received();
    }
    SSL_free(ssl);
    ERR_clear_error();
    ::close(client);
  }
  void finish() {
    if (thread.joinable()) {
      ::shutdown(listener, SHUT_RDWR);
      thread.join();
      ::close(listener);
    }
  }

  SSL_CTX* ctx;
  int listener = -1;
  std::uint16_t bound_port = 0;
  std::atomic<bool> accepted{false};
  std::mutex mutex;
  std::string bytes;
  std::thread thread;
};

} // namespace kavo_test
