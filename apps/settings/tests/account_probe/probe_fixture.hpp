#pragma once
// Accounts, probers on the test CA and addresses for the probe tests.

#include "account_probe/account_prober.hpp"

#include <kavo_test/tls_peers.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace settings::testing {

inline accounts::Account account_of(std::string type_id, nlohmann::ordered_json config) {
  accounts::Account account;
  account.id = "acc-1";
  account.type_id = std::move(type_id);
  account.display_name = "Test";
  account.config = std::move(config);
  return account;
}

inline accounts::Account mail_account(std::uint16_t port, std::string host = "localhost") {
  return account_of("email", {{"email", "alice@example.org"}, {"imap_host", host}, {"imap_port", port}});
}

inline SocketAddress loopback(std::uint16_t port, bool v6 = false) {
  SocketAddress address;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    in6->sin6_addr = in6addr_loopback;
    address.length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.length = sizeof(sockaddr_in);
  }
  return address;
}

// What an injected resolver was asked.
struct ResolverLog {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::uint16_t>> asked;
};

// A resolver that answers every name with `addresses` (the asked port
// ignored) and writes down what it was asked.
inline Resolver fixed_resolver(std::vector<SocketAddress> addresses, std::shared_ptr<ResolverLog> log = nullptr) {
  return [addresses, log](const std::string& host, std::uint16_t port) {
    if (log) {
      std::lock_guard lock(log->mutex);
      log->asked.emplace_back(host, port);
    }
    return std::expected<std::vector<SocketAddress>, std::string>(addresses);
  };
}

// Limits no passing test comes near, and that still end a hang quickly.
inline ProbeLimits test_limits() {
  using std::chrono::milliseconds;
  return {milliseconds(3000), milliseconds(3000), milliseconds(3000), milliseconds(3000), milliseconds(3000)};
}

// Certificates made once for the whole program; the tests only read them.
inline const kavo_test::TestCertificates& certificates() {
  static const auto made = kavo_test::make_test_certificates();
  if (!made) {
    throw std::runtime_error("could not make the test certificates with openssl");
  }
  return *made;
}

inline ProbeSettings test_ca_settings(Resolver resolver = nullptr) {
  ProbeSettings settings;
  settings.anchors = {certificates().ca_der};
  settings.limits = test_limits();
  settings.resolver = std::move(resolver);
  return settings;
}

} // namespace settings::testing
