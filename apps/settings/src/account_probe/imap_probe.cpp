/*
 * Checks a mail account by signing in over IMAP with TLS from the first byte. The config is
 * validated first, then the host is resolved and connected, and the TLS stream is opened on that
 * socket. The greeting is read before the login is sent, which also forces the handshake and
 * certificate check ahead of the password. Login and secret pass through the IMAP quoting, and the
 * answer is collected up to the line that carries the login's tag, whose status word gives the
 * result. Each stage has its own limit, so the times can add up.
 */
#include "account_probe/probes.hpp"
#include "account_probe/tls_socket.hpp"
#include "text/unicode_text.hpp"

#include <secrets/secret_text.hpp>

#include <array>
#include <optional>

namespace settings {

namespace {

using probe_detail::Clock;

// Five characters long; response_complete relies on that length when it looks for the blank at
// index 5.
constexpr std::string_view login_tag = "kavo1";
constexpr std::size_t read_chunk = 1024;
// Tested after each append, so the buffer can briefly hold up to 16384 + 1024 bytes before the
// response is refused.
constexpr std::size_t response_cap = 16384;

// A string member of the config; none when it is missing or not a string.
std::optional<std::string> config_string(const accounts::Account& account, const char* key) {
  if (!account.config.is_object()) {
    return std::nullopt;
  }
  auto found = account.config.find(key);
  if (found == account.config.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// Falls back to 993 when the port is missing, a string, a fraction or out of range: both 70000 and
// -1 give 993, while 1993 is used as written.
std::uint16_t imap_port(const accounts::Account& account) {
  constexpr std::uint16_t default_port = 993;
  if (!account.config.is_object()) {
    return default_port;
  }
  auto found = account.config.find("imap_port");
  // A value built in the program rather than read from text may be held as
  // a signed integer: what counts is that it is a whole number in range.
  if (found == account.config.end() || !found->is_number_integer()) {
    return default_port;
  }
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    return value < 65536 ? static_cast<std::uint16_t>(value) : default_port;
  }
  auto value = found->get<std::int64_t>();
  return value >= 0 && value < 65536 ? static_cast<std::uint16_t>(value) : default_port;
}

// The greeting is complete at its first CRLF. A login answer needs a whole line starting with the
// tag and a blank: "* CAPABILITY IMAP4rev1\r\n" alone is not enough, and "kavo1 OK" without its
// line end keeps the reader waiting.
bool response_complete(std::string_view text, bool tagged) {
  if (!tagged) {
    return text.find("\r\n") != std::string_view::npos;
  }
  while (!text.empty()) {
    auto end = text.find('\n');
    if (end == std::string_view::npos) {
      return false;
    }
    std::string_view piece = text.substr(0, end + 1);
    if (piece.size() >= 6 && piece.starts_with(login_tag) && piece[5] == ' ') {
      return true;
    }
    text.remove_prefix(end + 1);
  }
  return false;
}

// One IMAP response: the greeting (untagged) or everything up to the tagged
// line of the login answer.
std::expected<std::string, std::string>
read_imap_response(probe_detail::TlsStream& stream, bool tagged, Clock::time_point deadline) {
  std::string buffer;
  std::array<char, read_chunk> chunk{};
  while (true) {
    // Looked at between reads, so that a server trickling bytes cannot hold the probe open. A read
    // that is already blocking is bounded by the socket timeouts instead.
    if (Clock::now() >= deadline) {
      return std::unexpected("IMAP server response timed out");
    }
    auto got = stream.read(chunk.data(), chunk.size());
    if (!got) {
      return std::unexpected(got.error() == probe_detail::ReadFailure::closed
                                 ? "IMAP server closed the connection unexpectedly"
                                 : "IMAP server did not answer before the timeout");
    }
    if (*got == 0) {
      return std::unexpected("IMAP server closed the connection unexpectedly");
    }
    if (*got > read_chunk) {
      return std::unexpected("IMAP server reported an invalid response length");
    }
    buffer.append(chunk.data(), *got);
    if (buffer.size() > response_cap) {
      return std::unexpected("IMAP server response exceeded the safety limit");
    }
    // Decoded from the whole buffer each time, because a character of several bytes may be split
    // between two reads.
    std::string text = decode_utf8_lossy(buffer);
    if (response_complete(text, tagged)) {
      return text;
    }
  }
}

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Compares ASCII letters without the locale, as IMAP keywords are case-insensitive.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Skips untagged lines and takes the first word after the tag. From "kavo1 ok LOGIN done" that
// word is "ok", so the login passes; "kavo1 NO failed" does not, and neither does an answer
// without a tagged line.
bool login_accepted(std::string_view answer) {
  while (!answer.empty()) {
    auto end = answer.find('\n');
    std::string_view line = answer.substr(0, end);
    // Without a further line end the rest is the last line, and removing all of it ends the loop.
    answer.remove_prefix(end == std::string_view::npos ? answer.size() : end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.size() <= login_tag.size() || !line.starts_with(login_tag) || line[login_tag.size()] != ' ') {
      continue;
    }
    std::string_view rest = line.substr(login_tag.size() + 1);
    std::size_t start = 0;
    while (start < rest.size() && is_ascii_space(rest[start])) {
      ++start;
    }
    std::size_t stop = start;
    while (stop < rest.size() && !is_ascii_space(rest[stop])) {
      ++stop;
    }
    if (equals_ignoring_ascii_case(rest.substr(start, stop - start), "OK")) {
      return true;
    }
  }
  return false;
}

} // namespace

// The check runs on decoded characters, but the escaping copies the original bytes, so the server
// receives the password as saved. Backslash and quote each get a backslash in front: a"b\c becomes
// a\"b\\c.
std::expected<std::string, std::string> quote_imap_string(std::string_view text) {
  // Decoded characters, not bytes: U+0085 is two bytes neither of which is a
  // control byte.
  const std::string decoded = decode_utf8_lossy(text);
  for (std::size_t i = 0; i < decoded.size();) {
    auto lead = static_cast<unsigned char>(decoded[i]);
    // The lead byte gives the length and the first bits of the character. For U+0085, bytes C2 85,
    // the length is 2, the lead leaves 0x02, and shifting it by 6 and adding 0x05 gives 0x85.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < decoded.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(decoded[i + k]) & 0x3F);
    }
    // A CR or LF inside the quotes would end the command line, and the server would read the
    // remainder as another command.
    if (is_control_character(c)) {
      return std::unexpected("login contains unsupported control characters");
    }
    i += length;
  }
  std::string escaped;
  // Never reallocated: the text may be a password.
  escaped.reserve(text.size() * 2);
  for (char c : text) {
    if (c == '\\' || c == '"') {
      escaped.push_back('\\');
    }
    escaped.push_back(c);
  }
  return escaped;
}

ProbeResult probe_imap(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings) {
  auto host = config_string(account, "imap_host");
  if (!host || is_blank(*host)) {
    return std::unexpected("account has no IMAP server");
  }
  const std::uint16_t port = imap_port(account);
  std::optional<std::string> login = config_string(account, "username");
  // A missing or blank username falls back to the account's e-mail address.
  if (!login || is_blank(*login)) {
    login = config_string(account, "email");
  }
  if (!login) {
    return std::unexpected("account has no IMAP login name");
  }
  if (secret.empty()) {
    return std::unexpected("account has no saved password");
  }
  // Built before any network traffic, so a TLS library that cannot be used is reported without
  // contacting the server.
  auto context = probe_detail::client_context(settings.anchors);
  if (!context) {
    return std::unexpected("could not initialize secure protocol versions");
  }
  if (probe_detail::server_name_kind(*host) == probe_detail::ServerNameKind::invalid) {
    return std::unexpected("invalid IMAP server name");
  }

  auto addresses = probe_detail::resolve_server(settings.resolver, *host, port, settings.limits.resolution);
  if (!addresses) {
    switch (addresses.error()) {
    case probe_detail::ResolveFailure::timed_out:
      return std::unexpected("server name resolution timed out");
    case probe_detail::ResolveFailure::failed:
      return std::unexpected("server name could not be resolved");
    case probe_detail::ResolveFailure::empty:
      return std::unexpected("server name returned no address");
    }
  }
  // One deadline for all addresses together. The error holds no text when no attempt was made
  // before the deadline, hence the default text below.
  auto socket = probe_detail::connect_any(*addresses, Clock::now() + settings.limits.connection);
  if (!socket) {
    return std::unexpected("could not reach " + *host + ":" + std::to_string(port) + ": " +
                           socket.error().value_or("connection timed out"));
  }
  // Must precede the first read: the handshake runs on this blocking socket and has no other
  // bound.
  if (!probe_detail::set_socket_timeouts(socket->get(), settings.limits.socket)) {
    return std::unexpected("could not configure the connection timeout");
  }
  auto stream = probe_detail::TlsStream::open(context->get(), std::move(*socket), *host);
  if (!stream) {
    return std::unexpected("could not initialize the secure IMAP connection");
  }

  // The handshake happens inside this first read, so nothing below is sent
  // to a server whose certificate did not verify.
  auto greeting = read_imap_response(*stream, false, Clock::now() + settings.limits.response);
  if (!greeting) {
    return std::unexpected(std::move(greeting.error()));
  }
  // Just "* OK", in any case, goes on to the login. "* BYE" and "* PREAUTH" are refused, the
  // latter because a session already signed in would prove nothing about the credential.
  if (!to_lower_ascii(greeting->substr(0, 4)).starts_with("* ok")) {
    return std::unexpected("server did not provide a valid IMAP greeting");
  }

  // White space around the login and the secret is dropped before quoting, so a trailing line
  // break from pasting does not trip the control character check.
  auto quoted_login = quote_imap_string(trim_white_space(*login));
  if (!quoted_login) {
    return std::unexpected(std::move(quoted_login.error()));
  }
  auto quoted_secret = quote_imap_string(trim_white_space(secret));
  if (!quoted_secret) {
    return std::unexpected(std::move(quoted_secret.error()));
  }
  auto escaped_secret = secrets::SecretText::take(std::move(*quoted_secret));
  // Reserved up front: a growing buffer would leave copies of the secret in
  // freed memory.
  std::string line_text;
  // The fixed parts besides the tag take 8 characters before the login, 3 between the two strings
  // and 3 at the end, 14 in all, so 16 leaves room.
  line_text.reserve(login_tag.size() + quoted_login->size() + escaped_secret.view().size() + 16);
  line_text.append(login_tag).append(" LOGIN \"").append(*quoted_login).append("\" \"");
  line_text.append(escaped_secret.view());
  line_text.append("\"\r\n");
  auto line = secrets::SecretText::take(std::move(line_text));
  if (!stream->write_all(line.view())) {
    return std::unexpected("could not send the IMAP login");
  }
  // The command is out, so its plain text need not survive the wait for the answer.
  line.wipe();

  auto answer = read_imap_response(*stream, true, Clock::now() + settings.limits.response);
  if (!answer) {
    return std::unexpected(std::move(answer.error()));
  }
  if (!login_accepted(*answer)) {
    return std::unexpected("IMAP server rejected the saved credential");
  }
  // The outcome is already known, so neither a failed write nor the server's reply to this
  // matters.
  stream->write_all("kavo2 LOGOUT\r\n");
  return "IMAP sign-in succeeded";
}

} // namespace settings
