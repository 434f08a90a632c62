#include "account_probe/probes.hpp"
#include "account_probe/tls_socket.hpp"
#include "accounts/server_url.hpp"

#include <secrets/secret_text.hpp>

#include <openssl/evp.h>

#include <array>
#include <charconv>

namespace settings {

namespace {

using probe_detail::Clock;

constexpr std::string_view propfind_body =
    R"(<?xml version="1.0"?><propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>)";
constexpr std::size_t status_line_cap = 8192;

std::string connection_failed(std::string_view why) {
  return "connection failed: " + std::string(why);
}

// Where the request goes and what it names: the host without the brackets
// of an IPv6 address, the Host header's authority, and the request target.
struct DavTarget {
  std::string host;
  std::uint16_t port = 443;
  std::string authority;
  std::string path;
};

DavTarget dav_target(const ServerUrl& url) {
  DavTarget target;
  target.host = url.host;
  if (target.host.starts_with('[') && target.host.ends_with(']')) {
    target.host = target.host.substr(1, target.host.size() - 2);
  }
  target.port = url.port.value_or(443);
  target.authority = url.host + (url.port ? ":" + std::to_string(*url.port) : "");
  target.path = url.rest.substr(0, url.rest.find('#'));
  if (!target.path.starts_with('/')) {
    target.path.insert(0, "/");
  }
  return target;
}

// The socket's timeouts cut to what is left of the request's time; false
// once nothing is left.
bool arm(int fd, Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left > std::chrono::milliseconds::zero() && probe_detail::set_socket_timeouts(fd, left);
}

secrets::SecretText basic_credentials(std::string_view user, std::string_view secret) {
  std::string plain;
  plain.reserve(user.size() + secret.size() + 1);
  plain.append(user).append(":").append(secret);
  auto pair = secrets::SecretText::take(std::move(plain));
  std::string encoded(4 * ((pair.view().size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                               reinterpret_cast<const unsigned char*>(pair.view().data()),
                               static_cast<int>(pair.view().size()));
  encoded.resize(static_cast<std::size_t>(std::max(length, 0)));
  return secrets::SecretText::take(std::move(encoded));
}

// The status code of "HTTP/1.x NNN ...", none when the line is not one.
std::optional<int> status_code(std::string_view line) {
  if (!line.starts_with("HTTP/") || line.size() < 12) {
    return std::nullopt;
  }
  auto blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() < blank + 4) {
    return std::nullopt;
  }
  std::string_view digits = line.substr(blank + 1, 3);
  int code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (error != std::errc{} || end != digits.data() + digits.size() || code < 100) {
    return std::nullopt;
  }
  return code;
}

} // namespace

ProbeResult probe_dav(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings) {
  const char* url_key = account.type_id == "webdav" ? "base_url" : "server_url";
  const auto& config = account.config;
  auto url_member = config.is_object() ? config.find(url_key) : config.end();
  if (!config.is_object() || url_member == config.end() || !url_member->is_string()) {
    return std::unexpected("account has no server URL");
  }
  auto url = parse_server_url(url_member->get<std::string>());
  if (!url) {
    return std::unexpected("account has an invalid server URL");
  }
  if (url->scheme != "https") {
    return std::unexpected("refusing to send a credential without HTTPS");
  }
  if (url->has_credentials()) {
    return std::unexpected("server URL must not contain credentials");
  }
  auto user_member = config.find("username");
  if (user_member == config.end() || !user_member->is_string()) {
    return std::unexpected("account has no username");
  }
  const std::string user = user_member->get<std::string>();
  auto context = probe_detail::client_context(settings.anchors);
  if (!context) {
    return std::unexpected("could not initialize the secure HTTP client");
  }

  const DavTarget target = dav_target(*url);
  const auto deadline = Clock::now() + settings.limits.http;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  auto addresses = probe_detail::resolve_server(settings.resolver, target.host, target.port, wait);
  if (!addresses) {
    return std::unexpected(connection_failed(addresses.error() == probe_detail::ResolveFailure::timed_out
                                                 ? "resolving the host timed out"
                                                 : "could not resolve host " + target.host));
  }
  auto socket = probe_detail::connect_any(*addresses, deadline);
  if (!socket) {
    return std::unexpected(connection_failed("could not connect to " + target.authority + ": " +
                                             socket.error().value_or("connection timed out")));
  }
  const int fd = socket->get();
  auto stream = probe_detail::TlsStream::open(context->get(), std::move(*socket), target.host);
  if (!stream) {
    return std::unexpected(connection_failed("could not set up TLS for " + target.host));
  }
  if (!arm(fd, deadline)) {
    return std::unexpected(connection_failed("operation timed out"));
  }
  if (auto failure = stream->handshake()) {
    return std::unexpected(connection_failed("TLS handshake failed: " + *failure));
  }

  auto credentials = basic_credentials(user, secret);
  std::string head = "PROPFIND " + target.path + " HTTP/1.1\r\nHost: " + target.authority +
                     "\r\nAccept: */*\r\nDepth: 0\r\nContent-Length: " + std::to_string(propfind_body.size()) +
                     "\r\nConnection: close\r\nAuthorization: Basic ";
  std::string request_text;
  request_text.reserve(head.size() + credentials.view().size() + 4 + propfind_body.size());
  request_text.append(head).append(credentials.view()).append("\r\n\r\n").append(propfind_body);
  auto request = secrets::SecretText::take(std::move(request_text));
  credentials.wipe();
  if (!arm(fd, deadline) || !stream->write_all(request.view())) {
    return std::unexpected(connection_failed("could not send the request"));
  }
  request.wipe();

  // Only the status line is read; the body never is.
  std::string received;
  std::array<char, 1024> chunk{};
  while (received.find('\n') == std::string::npos) {
    if (!arm(fd, deadline)) {
      return std::unexpected(connection_failed("operation timed out"));
    }
    auto got = stream->read(chunk.data(), chunk.size());
    if (!got || *got == 0) {
      return std::unexpected(connection_failed(got || got.error() == probe_detail::ReadFailure::closed
                                                   ? "the server closed the connection without an answer"
                                                   : "no answer before the timeout"));
    }
    received.append(chunk.data(), *got);
    if (received.size() > status_line_cap) {
      break;
    }
  }
  auto code = status_code(std::string_view(received).substr(0, received.find('\n')));
  if (!code) {
    return std::unexpected(connection_failed("the server's answer is not HTTP"));
  }
  if (*code >= 200 && *code <= 299) {
    return "Server accepted the signed-in DAV request";
  }
  if (*code == 401) {
    return std::unexpected("server rejected the saved credential");
  }
  return std::unexpected("server returned HTTP " + std::to_string(*code));
}

} // namespace settings
