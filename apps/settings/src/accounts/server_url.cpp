/*
 * Splits an absolute URL into a ServerUrl by cutting views off the text from left to right and
 * copying each piece. parse_server_url refuses forbidden bytes first, takes the scheme up to the
 * first colon, the authority up to the first slash, question mark or hash, and the user part up to
 * the last at sign; split_host_port gets what is left. Nothing is percent-decoded: the pieces stay
 * as written, except that scheme and host are lower-cased.
 */
#include "accounts/server_url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace settings {
namespace {

bool is_scheme_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Blanks and control characters never belong in a URL; a parser that
// quietly encoded them would send the credential somewhere else.
bool has_forbidden_byte(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast and count
    // as a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

// Host and port of an authority without its user part; false when malformed.
bool split_host_port(std::string_view authority, ServerUrl& url) {
  std::string_view port_text;
  // An IPv6 literal has colons of its own, so the bracket ends it: "[::1]:8443" gives host
  // "[::1]", brackets kept, and port text "8443".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    url.host = lower_ascii(authority.substr(0, close + 1));
    const auto after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      return false;
    }
    port_text = after.empty() ? after : after.substr(1);
  } else {
    const auto colon = authority.rfind(':');
    // Without a colon the position is npos, and substr then takes the whole authority as host.
    url.host = lower_ascii(authority.substr(0, colon));
    port_text = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  }
  if (url.host.empty() || url.host == "[]") {
    return false;
  }
  // "host:" is accepted like "host"; both leave the port unset.
  if (port_text.empty()) {
    return true;
  }
  unsigned value = 0;
  const auto* end = port_text.data() + port_text.size();
  const auto [stop, error] = std::from_chars(port_text.data(), end, value);
  // The stop check refuses trailing text as in "80x". 65536 still fits an unsigned, so the range
  // needs its own test before the narrowing cast.
  if (error != std::errc() || stop != end || value > 65535) {
    return false;
  }
  url.port = static_cast<std::uint16_t>(value);
  return true;
}

} // namespace

std::optional<ServerUrl> parse_server_url(std::string_view text) {
  if (text.empty() || has_forbidden_byte(text)) {
    return std::nullopt;
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(text.front())) == 0 ||
      !std::ranges::all_of(text.substr(0, colon), is_scheme_character)) {
    return std::nullopt;
  }
  ServerUrl url;
  url.scheme = lower_ascii(text.substr(0, colon));
  auto rest = text.substr(colon + 1);
  const bool web = url.scheme == "http" || url.scheme == "https";
  // "localhost:631" passes here with scheme "localhost", rest "631" and no host, so callers can't
  // take a result as proof of a host.
  if (!rest.starts_with("//")) {
    if (web) {
      return std::nullopt;
    }
    url.rest = std::string(rest);
    return url;
  }
  rest.remove_prefix(2);
  const auto authority_end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, authority_end);
  url.rest = authority_end == std::string_view::npos ? std::string() : std::string(rest.substr(authority_end));
  // The last at sign and the first colon decide: "a@b:c:d@host" gives user "a@b", password "c:d"
  // and host "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto user_info = authority.substr(0, at);
    const auto split = user_info.find(':');
    url.user = std::string(user_info.substr(0, split));
    url.password = split == std::string_view::npos ? std::string() : std::string(user_info.substr(split + 1));
    authority.remove_prefix(at + 1);
  }
  if (authority.empty() && !web) {
    return url;
  }
  if (!split_host_port(authority, url)) {
    return std::nullopt;
  }
  return url;
}

} // namespace settings
