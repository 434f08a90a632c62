/*
 * Tests probe_account on caldav, webdav and nextcloud accounts, against scripted TLS servers on
 * loopback or with settings that must fail before any lookup. A test with a server creates the
 * peer first, because its port goes into both the fixed resolver and the account's URL, then runs
 * the probe and compares the verdict text. The script stores the request it reads in a shared
 * HttpRequest, so a test can check what went over the wire as well as the verdict.
 */
#include "probe_fixture.hpp"

namespace settings::testing {
namespace {

using kavo_test::ScriptedTlsPeer;
using kavo_test::TlsPeerSession;

// Compared byte for byte with the body received; its length of 83 is checked separately, so a
// change here must change that number too.
constexpr std::string_view propfind_body =
    R"(<?xml version="1.0"?><propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>)";

accounts::Account dav_account(std::string type_id, std::string url, std::string user = "alice") {
  // A webdav account keeps its URL under base_url, the other types under server_url. The
  // unsupported type used further down also gets server_url.
  const char* key = type_id == "webdav" ? "base_url" : "server_url";
  return account_of(std::move(type_id), {{key, std::move(url)}, {"username", std::move(user)}});
}

struct HttpRequest {
  std::string head;
  std::string body;
};

// Reads one request with its body, then answers `response` and closes.
ScriptedTlsPeer::Script answer_with(std::string response, std::shared_ptr<HttpRequest> seen) {
  return [response = std::move(response), seen](TlsPeerSession& session) {
    std::size_t length = 0;
    // The header ends at a bare line end; an empty string from read_line ends the loop as well, so
    // it cannot spin on one.
    for (std::string line = session.read_line(); !line.empty() && line != "\r\n"; line = session.read_line()) {
      seen->head += line;
      if (line.starts_with("Content-Length: ")) {
        // "Content-Length: " is 16 characters long, so the number starts at index 16. Without such
        // a line length stays 0 and no body is asked for.
        length = std::stoul(line.substr(16));
      }
    }
    seen->body = session.read_bytes(length);
    session.send(response);
    session.close();
  };
}

TEST(DavProbe, StatusesOfScriptedServersGiveTheirVerdicts) {
  const auto& certs = certificates();
  // 207 and 200 both count as success, 401 has a text of its own, and the other statuses are
  // reported by their number, also when the reply is HTTP/1.0.
  const std::vector<std::pair<std::string, ProbeResult>> cases = {
      {"HTTP/1.1 207 Multi-Status\r\nContent-Length: 5\r\n\r\nhello", "Server accepted the signed-in DAV request"},
      {"HTTP/1.1 200 OK\r\n\r\n", "Server accepted the signed-in DAV request"},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n",
       std::unexpected("server rejected the saved credential")},
      {"HTTP/1.1 403 Forbidden\r\n\r\n", std::unexpected("server returned HTTP 403")},
      {"HTTP/1.0 500 Oops\r\n\r\n", std::unexpected("server returned HTTP 500")},
  };
  for (const auto& [response, expected] : cases) {
    SCOPED_TRACE(response);
    auto seen = std::make_shared<HttpRequest>();
    ScriptedTlsPeer peer(certs.server_pem, certs.server_key, answer_with(response, seen));
    auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
    auto url = "https://localhost:" + std::to_string(peer.port()) + "/dav/alice/";
    EXPECT_EQ(probe_account(dav_account("caldav", url), "pw", settings), expected);
  }
}

TEST(DavProbe, SendsOnePropfindWithBasicCredentialsAndNoContentType) {
  const auto& certs = certificates();
  auto seen = std::make_shared<HttpRequest>();
  ScriptedTlsPeer peer(certs.server_pem, certs.server_key, answer_with("HTTP/1.1 207 Multi-Status\r\n\r\n", seen));
  // A proxy named by the environment is never used: the request goes straight
  // to the server (nothing listens on port 9).
  kavo_test::ScopedEnv proxy("https_proxy", "http://127.0.0.1:9");
  kavo_test::ScopedEnv all_proxy("ALL_PROXY", "http://127.0.0.1:9");
  auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
  // The request line checked below keeps the dot segment and the query of this URL as written and
  // leaves out the fragment, which is never sent to a server.
  auto url = "https://localhost:" + std::to_string(peer.port()) + "/remote.php/./dav?x=1#frag";
  // An empty secret still goes out, as an empty password.
  EXPECT_EQ(probe_account(dav_account("nextcloud", url), "", settings), "Server accepted the signed-in DAV request");
  // The value is dropped: the call is here so that the script, which fills seen, is over before
  // the checks read it.
  peer.received();
  EXPECT_TRUE(seen->head.starts_with("PROPFIND /remote.php/./dav?x=1 HTTP/1.1\r\n")) << seen->head;
  EXPECT_NE(seen->head.find("\r\nDepth: 0\r\n"), std::string::npos);
  // The six bytes of the credential make exactly eight Base64 characters, so no padding stands
  // before the line end.
  EXPECT_NE(seen->head.find("\r\nAuthorization: Basic YWxpY2U6\r\n"), std::string::npos); // "alice:"
  EXPECT_NE(seen->head.find("\r\nHost: localhost:" + std::to_string(peer.port()) + "\r\n"), std::string::npos);
  EXPECT_EQ(seen->head.find("Content-Type"), std::string::npos);
  EXPECT_EQ(seen->body, propfind_body);
  EXPECT_EQ(seen->body.size(), 83u);
}

TEST(DavProbe, ARedirectIsReportedNotFollowed) {
  const auto& certs = certificates();
  // Presents the same certificate as the first server, so a client that followed the redirect
  // would have no reason to turn away, and connected() would tell.
  ScriptedTlsPeer elsewhere(certs.server_pem, certs.server_key, [](TlsPeerSession&) {});
  auto seen = std::make_shared<HttpRequest>();
  ScriptedTlsPeer peer(certs.server_pem,
                       certs.server_key,
                       answer_with("HTTP/1.1 302 Found\r\nLocation: https://localhost:" +
                                       std::to_string(elsewhere.port()) + "/dav/\r\n\r\n",
                                   seen));
  auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
  auto url = "https://localhost:" + std::to_string(peer.port()) + "/";
  EXPECT_EQ(probe_account(dav_account("webdav", url), "pw", settings), std::unexpected("server returned HTTP 302"));
  EXPECT_FALSE(elsewhere.connected());
}

TEST(DavProbe, OnlyAServerTheAnchorsVouchForGetsTheRequest) {
  const auto& certs = certificates();
  // The environment's certificate file and folder name the test CA: they
  // must not add to the anchors.
  kavo_test::ScopedEnv file("SSL_CERT_FILE", certs.ca_pem.string());
  kavo_test::ScopedEnv dir("SSL_CERT_DIR", certs.ca_pem.parent_path().string());
  // The production settings bring the anchors under test; just the limits are exchanged for the
  // tests' own.
  auto untrusted = production_probe_settings();
  untrusted.limits = test_limits();
  struct Case {
    const char* what;
    ProbeSettings settings;
    std::filesystem::path pem, key;
    std::string host;
  };
  // The first case fails on the issuer, with a host name that the other tests connect to. The
  // second fails on the name, since the URL's host is an address.
  const std::vector<Case> cases = {
      {"the compiled-in anchors", untrusted, certs.server_pem, certs.server_key, "localhost"},
      {"an address the certificate does not name", test_ca_settings(), certs.bare_pem, certs.bare_key, "127.0.0.1"},
  };
  for (const auto& [what, settings, pem, key, host] : cases) {
    SCOPED_TRACE(what);
    auto seen = std::make_shared<HttpRequest>();
    ScriptedTlsPeer peer(pem, key, answer_with("HTTP/1.1 207 Multi-Status\r\n\r\n", seen));
    // The case is const and its resolver needs the peer's port, which is known only once the peer
    // exists, so each pass works on a copy.
    auto resolved = settings;
    resolved.resolver = fixed_resolver({loopback(peer.port())});
    auto url = "https://" + host + ":" + std::to_string(peer.port()) + "/";
    auto result = probe_account(dav_account("webdav", url), "pw", resolved);
    // Stops the test here on a success, because reading error() from a result that holds a value
    // is undefined.
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("connection failed: ")) << result.error();
    // Shows that the credential never left: a failed verdict alone could also come after the
    // request was sent.
    EXPECT_EQ(peer.received(), "");
  }
}

TEST(DavProbe, AServerThatNeverAnswersEndsAtTheTimeLimit) {
  const auto& certs = certificates();
  // The script reads without replying, so the probe's own limit has to end the wait.
  ScriptedTlsPeer peer(certs.server_pem, certs.server_key, [](TlsPeerSession& session) { session.drain(); });
  auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
  settings.limits.http = std::chrono::milliseconds(300);
  auto url = "https://localhost:" + std::to_string(peer.port()) + "/";
  auto result = probe_account(dav_account("caldav", url), "pw", settings);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("connection failed: ")) << result.error();
  EXPECT_NE(result.error().find("timed out"), std::string::npos) << result.error();
  // The request did arrive, so the limit struck while waiting for the answer and not during the
  // connection or the handshake.
  EXPECT_NE(peer.received().find("PROPFIND / HTTP/1.1"), std::string::npos);
}

TEST(DavProbe, SettingsThatCannotWorkFailWithoutAnyConnection) {
  auto log = std::make_shared<ResolverLog>();
  // The resolver knows no address and writes each question to the log, which all the cases share.
  auto settings = test_ca_settings(fixed_resolver({}, log));
  auto no_user = dav_account("caldav", "https://dav.example.org/");
  no_user.config.erase("username");
  // Port 99999 is past the largest one, 65535. The webdav account with server_url has its URL
  // under a key that its type does not read, so it counts as having none. The uppercase scheme is
  // refused like the lowercase one.
  const std::vector<std::pair<accounts::Account, std::string>> cases = {
      {dav_account("webdav", "http://127.0.0.1/dav"), "refusing to send a credential without HTTPS"},
      {dav_account("caldav", "HTTP://dav.example.org/"), "refusing to send a credential without HTTPS"},
      {dav_account("nextcloud", "ftp://dav.example.org/"), "refusing to send a credential without HTTPS"},
      {dav_account("webdav", "https://user:pw@dav.example.org/"), "server URL must not contain credentials"},
      {dav_account("webdav", "https://user@dav.example.org/"), "server URL must not contain credentials"},
      {dav_account("webdav", "https://:pw@dav.example.org/"), "server URL must not contain credentials"},
      {dav_account("webdav", "not a url"), "account has an invalid server URL"},
      {dav_account("webdav", "https://"), "account has an invalid server URL"},
      {dav_account("webdav", "https://dav.example.org:99999/"), "account has an invalid server URL"},
      {account_of("webdav", {{"server_url", "https://dav.example.org/"}, {"username", "a"}}),
       "account has no server URL"},
      {no_user, "account has no username"},
      {dav_account("imap", "https://dav.example.org/"), "unsupported account type"},
  };
  for (const auto& [account, expected] : cases) {
    SCOPED_TRACE(account.config.dump());
    EXPECT_EQ(probe_account(account, "pw", settings), std::unexpected(expected));
  }
  // One check after the loop is enough: a lookup made for any case would have left its entry.
  EXPECT_TRUE(log->asked.empty());
}

} // namespace
} // namespace settings::testing
