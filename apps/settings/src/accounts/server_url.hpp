#pragma once
// The parts of an account's server URL that decide whether a credential may
// be sent to it: the form refuses what the connection check would refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

struct ServerUrl {
  // Lower case.
  std::string scheme;
  std::string user;
  std::string password;
  // Empty for a URL without an authority ("mailto:…").
  std::string host;
  std::optional<std::uint16_t> port;
  // Everything after the authority, as written.
  std::string rest;

  // A user name or password counts only when it is not empty.
  bool has_credentials() const { return !user.empty() || !password.empty(); }
};

// An absolute URL: a scheme, then for http and https "//" and a host with an
// optional port of at most 65535. None for a relative URL, a URL holding
// blanks or control characters, or a web URL without a host.
std::optional<ServerUrl> parse_server_url(std::string_view text);

} // namespace settings
