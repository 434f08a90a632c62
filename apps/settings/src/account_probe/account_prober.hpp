#pragma once
// The connection probe: can this account sign in to its server with its saved
// credential right now? Mail accounts sign in over IMAP with implicit TLS;
// calendar, file and Nextcloud accounts send one authenticated WebDAV
// PROPFIND over HTTPS. Every stage is bounded and every outcome is a short
// text the caller shows unchanged. The probe blocks: callers run it on a
// worker, never on the window's thread.

#include <accounts/accounts_store.hpp>

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A success text or a failure text.
using ProbeResult = std::expected<std::string, std::string>;

class AccountProber {
public:
  virtual ~AccountProber() = default;
  // Callable from any thread at once; reads the account, writes nothing.
  virtual ProbeResult probe(const accounts::Account& account, std::string_view secret) const = 0;
};
using SharedAccountProber = std::shared_ptr<AccountProber>;

struct ProbeLimits {
  std::chrono::milliseconds resolution{8000};
  // One deadline for the attempts on every resolved address.
  std::chrono::milliseconds connection{8000};
  // Read and write timeouts of the connected socket.
  std::chrono::milliseconds socket{8000};
  // Per IMAP response, from the moment the wait starts.
  std::chrono::milliseconds response{8000};
  // The whole DAV request.
  std::chrono::milliseconds http{8000};
};

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// The addresses of (host, port) in the resolver's order, or the failure text.
using Resolver =
    std::function<std::expected<std::vector<SocketAddress>, std::string>(const std::string& host, std::uint16_t port)>;

struct ProbeSettings {
  // The certificate authorities a server must chain to, each as DER.
  std::vector<std::string> anchors;
  ProbeLimits limits;
  // The operating system's resolver when empty.
  Resolver resolver;
};

// The compiled-in anchors and the production limits.
ProbeSettings production_probe_settings();

ProbeResult probe_account(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings);
// With the production settings.
ProbeResult probe_account(const accounts::Account& account, std::string_view secret);

// What a save's check reports when its worker ended without an answer.
inline constexpr std::string_view save_check_stopped_message = "account check stopped unexpectedly";

// The prober SettingsApp shares: always the production settings.
SharedAccountProber production_account_prober();
// A prober on other anchors, limits or resolver (tests).
SharedAccountProber make_account_prober(ProbeSettings settings);

// The text escaped for an IMAP quoted string (quotes not included); fails on
// control characters.
std::expected<std::string, std::string> quote_imap_string(std::string_view text);

// The operating system's resolver: every address of (host, port) in order.
std::expected<std::vector<SocketAddress>, std::string> resolve_with_system(const std::string& host, std::uint16_t port);

} // namespace settings
