/*
 * Checks a DAV account by sending one signed-in PROPFIND through libcurl and judging the status
 * code alone. The account's config is validated first, then the host is resolved by the probe's
 * own resolver and the result pinned into the client, so both steps share one deadline. During the
 * transfer a callback replaces the TLS context's trust with the given anchors, and the header
 * callback records the first final status and aborts. The recorded status, not libcurl's return
 * code, therefore decides the result. The policy, the status record, the error buffer and the
 * header text are local to the probe and must stay in place until the transfer has returned.
 */
#include "account_probe/probes.hpp"
#include "account_probe/tls_socket.hpp"
#include "accounts/server_url.hpp"

#include <curl_library/curl_library.hpp>
#include <secrets/secret_text.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <openssl_library/openssl_library.hpp>

#include <charconv>
#include <memory>

namespace settings {

namespace {

using probe_detail::Clock;

constexpr std::string_view propfind_body =
    R"(<?xml version="1.0"?><propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>)";

std::string connection_failed(std::string_view why) {
  return "connection failed: " + std::string(why);
}

// Where the request goes: the host without the brackets of an IPv6 address,
// and the URL handed to the client, its target as written (fragment dropped).
struct DavTarget {
  std::string host;
  std::uint16_t port = 443;
  std::string url;
};

DavTarget dav_target(const ServerUrl& url) {
  DavTarget target;
  target.host = url.host;
  if (target.host.starts_with('[') && target.host.ends_with(']')) {
    target.host = target.host.substr(1, target.host.size() - 2);
  }
  target.port = url.port.value_or(443);
  std::string path = url.rest.substr(0, url.rest.find('#'));
  // A rest that is empty or starts with a query still needs a root path: "?a=1" becomes "/?a=1".
  if (!path.starts_with('/')) {
    path.insert(0, "/");
  }
  target.url = "https://" + url.host + (url.port ? ":" + std::to_string(*url.port) : "") + path;
  return target;
}

secrets::SecretText basic_credentials(std::string_view user, std::string_view secret) {
  std::string plain;
  // Reserved in full so that the appends cannot reallocate and leave a copy of the secret in freed
  // memory.
  plain.reserve(user.size() + secret.size() + 1);
  plain.append(user).append(":").append(secret);
  auto pair = secrets::SecretText::take(std::move(plain));
  // Base64 needs four characters per started group of three bytes, and the encoder also writes a
  // terminating zero. For "ann:pw", 6 bytes, that is 8 + 1 = 9; the resize below then drops the
  // zero and keeps 8.
  std::string encoded(4 * ((pair.view().size() + 2) / 3) + 1, '\0');
  auto crypto = openssl_library::crypto();
  int length = !crypto ? 0
                       : (*crypto)->encode_base64(reinterpret_cast<unsigned char*>(encoded.data()),
                                                  reinterpret_cast<const unsigned char*>(pair.view().data()),
                                                  static_cast<int>(pair.view().size()));
  encoded.resize(static_cast<std::size_t>(std::max(length, 0)));
  return secrets::SecretText::take(std::move(encoded));
}

// The status code of "HTTP/x NNN ...", none when the line is not one.
std::optional<int> status_code(std::string_view line) {
  if (!line.starts_with("HTTP/")) {
    return std::nullopt;
  }
  auto blank = line.find(' ');
  // There must be room for the blank and three digits: in "HTTP/2 207" the blank is at 6 and the
  // size is 10, just enough.
  if (blank == std::string_view::npos || line.size() < blank + 4) {
    return std::nullopt;
  }
  std::string_view digits = line.substr(blank + 1, 3);
  int code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // Refuses "20x", where parsing stops early, and "-12", which parses but lies below 100.
  if (error != std::errc{} || end != digits.data() + digits.size() || code < 100) {
    return std::nullopt;
  }
  return code;
}

// The resolved addresses as the client's "host:port:address,…" entry, so it
// connects where our resolver said, in its order.
std::optional<std::string> pinned_addresses(const DavTarget& target, const std::vector<SocketAddress>& addresses) {
  std::string entry = target.host + ":" + std::to_string(target.port) + ":";
  bool first = true;
  for (const auto& address : addresses) {
    char text[INET6_ADDRSTRLEN] = {};
    bool written = false;
    bool v6 = address.storage.ss_family == AF_INET6;
    if (v6) {
      written = ::inet_ntop(
                    AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr, text, sizeof text) !=
                nullptr;
    } else if (address.storage.ss_family == AF_INET) {
      written =
          ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr, text, sizeof text) !=
          nullptr;
    }
    if (!written) {
      continue;
    }
    entry.append(first ? "" : ",").append(v6 ? "[" : "").append(text).append(v6 ? "]" : "");
    first = false;
  }
  // No address was IPv4 or IPv6 and printable, so there is nothing to pin.
  if (first) {
    return std::nullopt;
  }
  return entry;
}

using curl_library::Library;

// The deleters carry the library because libcurl is reached through its loaded function table,
// which must outlive the handles.
struct CurlFree {
  const Library* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct SlistFree {
  const Library* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

// Borrows the anchors, so the settings they belong to must outlive the transfer.
struct TlsPolicy {
  const std::vector<std::string>* anchors = nullptr;
  std::string server_name;
};

// Gives the client's TLS context the probe's own trust: exactly the anchors,
// TLS 1.2 and 1.3, and the server name checked the way the IMAP probe does.
CURLcode apply_tls_policy(CURL*, void* ssl_ctx, void* data) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  const auto* policy = static_cast<const TlsPolicy*>(data);
  auto tls = openssl_library::tls();
  if (!tls) {
    return CURLE_SSL_CONNECT_ERROR;
  }
  // The context takes over this store and drops the one it had, which is why nothing frees it
  // here.
  X509_STORE* store = probe_detail::anchor_store(*policy->anchors);
  if (store == nullptr) {
    return CURLE_OUT_OF_MEMORY;
  }
  (*tls)->context_set_certificate_store(ctx, store);
  if (!(*tls)->set_protocol_range(ctx, TLS1_2_VERSION, TLS1_3_VERSION) ||
      !probe_detail::verify_server_name((*tls)->context_verify_parameters(ctx), policy->server_name)) {
    return CURLE_SSL_CONNECT_ERROR;
  }
  return CURLE_OK;
}

struct StatusWatch {
  std::optional<int> final_status;
};

// Stops the transfer at the first final status line: no further header and
// no byte of the body is read.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* watch = static_cast<StatusWatch*>(user);
  std::size_t length = size * count;
  auto code = status_code(std::string_view(data, length));
  if (code && *code >= 200) {
    watch->final_status = code;
    return 0;
  }
  return length;
}

// Taking zero bytes of a non-empty block makes libcurl abort, so a body is not read even if it
// gets this far.
std::size_t refuse_body(char*, std::size_t, std::size_t, void*) {
  return 0;
}

} // namespace

ProbeResult probe_dav(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings) {
  // WebDAV accounts keep their address under another key than CalDAV and Nextcloud accounts.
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
  // Basic credentials are merely encoded, not encrypted, so plain HTTP would expose the password.
  // This is settled before a client exists or a name is resolved.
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
  auto loaded = curl_library::library();
  if (!loaded) {
    return std::unexpected("could not initialize the secure HTTP client: " + loaded.error());
  }
  const Library& client = **loaded;
  std::unique_ptr<CURL, CurlFree> handle(client.easy_init(), CurlFree{&client});
  if (!handle) {
    return std::unexpected("could not initialize the secure HTTP client");
  }
  CURL* curl = handle.get();
  auto setopt = client.easy_setopt;

  const DavTarget target = dav_target(*url);
  // One deadline covers resolving and transfer: with a limit of 8000 ms and 3000 ms spent
  // resolving, the transfer gets about 5000.
  const auto deadline = Clock::now() + settings.limits.http;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  auto addresses = probe_detail::resolve_server(settings.resolver, target.host, target.port, wait);
  if (!addresses) {
    return std::unexpected(connection_failed(addresses.error() == probe_detail::ResolveFailure::timed_out
                                                 ? "resolving the host timed out"
                                                 : "could not resolve host " + target.host));
  }
  // An IPv6 literal needs no pinning: the client connects to it as written.
  std::unique_ptr<curl_slist, SlistFree> resolve(nullptr, SlistFree{&client});
  // The brackets are already gone, so a colon in the host can come just from an IPv6 literal.
  if (target.host.find(':') == std::string::npos) {
    auto pinned = pinned_addresses(target, *addresses);
    if (!pinned) {
      return std::unexpected(connection_failed("could not resolve host " + target.host));
    }
    resolve.reset(client.slist_append(nullptr, pinned->c_str()));
    if (!resolve) {
      return std::unexpected("could not initialize the secure HTTP client");
    }
  }
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // Must be caught here: libcurl reads a timeout of 0 as no timeout at all.
  if (left <= std::chrono::milliseconds::zero()) {
    return std::unexpected(connection_failed("operation timed out"));
  }

  // libcurl keeps the addresses of these three locals, not copies, and uses them while the
  // transfer runs.
  TlsPolicy policy{&settings.anchors, target.host};
  StatusWatch watch;
  char error_text[CURL_ERROR_SIZE] = {};
  // The client loads no certificate file or folder of its own, looks at no
  // proxy variable and follows no redirect: the only trust is the policy's.
  bool configured =
      setopt(curl, CURLOPT_URL, target.url.c_str()) == CURLE_OK &&
      setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK && setopt(curl, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
      setopt(curl, CURLOPT_PROXY, "") == CURLE_OK && setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      setopt(curl, CURLOPT_RESOLVE, resolve.get()) == CURLE_OK &&
      setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) == CURLE_OK &&
      setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(left, settings.limits.connection).count())) ==
          CURLE_OK &&
      setopt(curl, CURLOPT_CAINFO, static_cast<char*>(nullptr)) == CURLE_OK &&
      setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr)) == CURLE_OK &&
      setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L) == CURLE_OK && setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      setopt(curl,
             CURLOPT_SSLVERSION,
             static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3)) == CURLE_OK &&
      setopt(curl, CURLOPT_SSL_CTX_FUNCTION, apply_tls_policy) == CURLE_OK &&
      setopt(curl, CURLOPT_SSL_CTX_DATA, &policy) == CURLE_OK &&
      setopt(curl, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK &&
      setopt(curl, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK &&
      setopt(curl, CURLOPT_HEADERDATA, &watch) == CURLE_OK &&
      setopt(curl, CURLOPT_WRITEFUNCTION, refuse_body) == CURLE_OK;
  // One refused option ends the probe. A libcurl whose TLS backend lacks the context callback, for
  // instance, reports an error for it, and the request must not go out without the policy.
  if (!configured) {
    return std::unexpected("could not initialize the secure HTTP client");
  }

  // The credential header lives only in wiped storage: the list's node is
  // ours, so the client keeps a pointer to it rather than a copy.
  auto credentials = basic_credentials(user, secret);
  std::string header_text = "Authorization: Basic ";
  // Sized before the append for the same reason as the credentials: the prefix is 21 characters,
  // so 8 encoded ones need 29 and nothing is reallocated.
  header_text.reserve(header_text.size() + credentials.view().size());
  header_text.append(credentials.view());
  credentials.wipe();
  auto authorization = secrets::SecretText::take(std::move(header_text));
  // Depth 0 asks about the addressed resource alone, not its children, which keeps the server's
  // work small.
  std::unique_ptr<curl_slist, SlistFree> headers(client.slist_append(nullptr, "Depth: 0"), SlistFree{&client});
  // Empty values take out the client's own Content-Type and Expect.
  bool listed = headers && client.slist_append(headers.get(), "Content-Type:") != nullptr &&
                client.slist_append(headers.get(), "Expect:") != nullptr;
  // This node on the stack goes in front of the allocated list: Authorization, Depth,
  // Content-Type, Expect. The list's owner frees the last three; this node must not reach the
  // library's free function.
  curl_slist authorization_node{const_cast<char*>(authorization.view().data()), headers.get()};
  // POSTFIELDS makes the request a POST with a body and CUSTOMREQUEST replaces just the method
  // word. libcurl does not copy the body, which is a constant and so outlives the handle.
  if (!listed || setopt(curl, CURLOPT_HTTPHEADER, &authorization_node) != CURLE_OK ||
      setopt(curl, CURLOPT_CUSTOMREQUEST, "PROPFIND") != CURLE_OK ||
      setopt(curl, CURLOPT_POSTFIELDS, propfind_body.data()) != CURLE_OK ||
      setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(propfind_body.size())) != CURLE_OK) {
    return std::unexpected("could not construct DAV probe");
  }

  CURLcode outcome = client.easy_perform(curl);
  // The handle is destroyed later than the stack node and the header text, so it must let go of
  // them before the text is wiped.
  setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  authorization.wipe();
  // Checked before the return code, because on_header stops the transfer on purpose: after a 207
  // libcurl reports a write error although the probe has its answer.
  if (!watch.final_status) {
    if (outcome == CURLE_OK) {
      return std::unexpected(connection_failed("the server's answer is not HTTP"));
    }
    return std::unexpected(connection_failed(error_text[0] != '\0' ? error_text : client.easy_strerror(outcome)));
  }
  int code = *watch.final_status;
  // A 207 counts as success like a 200. A 302 ends up in the last line as "server returned HTTP
  // 302", since redirects are not followed.
  if (code >= 200 && code <= 299) {
    return "Server accepted the signed-in DAV request";
  }
  if (code == 401) {
    return std::unexpected("server rejected the saved credential");
  }
  return std::unexpected("server returned HTTP " + std::to_string(code));
}

} // namespace settings
