/*
 * Tests probe_account on mail accounts: the IMAP exchange, the quoting of the login, the choice of
 * login name and port, name resolution and the certificate checks. Scripted TLS peers play the
 * server, mostly reached through a resolver fixed to their loopback port, and received() then
 * gives what the probe wrote. Tests that need no server use a resolver that returns no address or
 * fails, often with a log of its questions. An empty log or an empty received() shows that a probe
 * stopped before the lookup or before the login.
 */
#include "probe_fixture.hpp"

#include <kavo_test/temp_dir.hpp>

#include <openssl/x509.h>

#include <semaphore>

namespace settings::testing {
namespace {

using kavo_test::ScriptedTlsPeer;
using kavo_test::TlsPeerSession;

// One scripted exchange and the verdict it must give. An empty answer differs from none: the peer
// then reads the login line before it closes.
struct ImapCase {
  const char* name;
  std::string greeting;
  // None: the peer closes after the greeting.
  std::optional<std::string> answer;
  ProbeResult expected;
};

TEST(ImapProbe, ScriptedAnswersGiveTheirVerdicts) {
  // One untagged line of 17004 bytes, two before the filler and two after it, which is enough to
  // pass the cap on a response.
  const std::string huge = "* " + std::string(17000, 'x') + "\r\n";
  // OK is matched without regard to case, and untagged lines are skipped, even BYE and NO. In the
  // glued row kavo1OK must not pass for a success, and the NO after it gives the probe a refusal
  // to end on.
  const std::vector<ImapCase> cases = {
      {"lower-case greeting", "* ok ready\r\n", "kavo1 OK Logged in\r\n", "IMAP sign-in succeeded"},
      {"lower-case tagged ok", "* OK ready\r\n", "kavo1 ok\r\n", "IMAP sign-in succeeded"},
      {"untagged lines first", "* OK\r\n", "* BYE soon\r\n* NO not this\r\nkavo1 OK\r\n", "IMAP sign-in succeeded"},
      {"pre-authenticated",
       "* PREAUTH welcome\r\n",
       std::nullopt,
       std::unexpected("server did not provide a valid IMAP greeting")},
      {"tagged NO",
       "* OK\r\n",
       "kavo1 NO [AUTHENTICATIONFAILED] no\r\n",
       std::unexpected("IMAP server rejected the saved credential")},
      {"tagged BAD", "* OK\r\n", "kavo1 BAD what\r\n", std::unexpected("IMAP server rejected the saved credential")},
      {"tag glued to OK",
       "* OK\r\n",
       "kavo1OK\r\nkavo1 NO later\r\n",
       std::unexpected("IMAP server rejected the saved credential")},
      {"over the cap", "* OK\r\n", huge, std::unexpected("IMAP server response exceeded the safety limit")},
      {"closed before answering", "* OK\r\n", "", std::unexpected("IMAP server closed the connection unexpectedly")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& certs = certificates();
    // Capturing c by reference works because the peer is declared inside this pass of the loop and
    // is destroyed before the pass ends.
    ScriptedTlsPeer peer(certs.server_pem, certs.server_key, [&](TlsPeerSession& session) {
      session.send(c.greeting);
      if (!c.answer) {
        return;
      }
      session.read_line();
      if (c.answer->empty()) {
        session.close();
      } else {
        session.send(*c.answer);
      }
    });
    auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
    EXPECT_EQ(probe_account(mail_account(peer.port()), "secret", settings), c.expected);
    const std::string received = peer.received();
    // A success is followed by a LOGOUT under the next tag, while a refused or broken login ends
    // with the LOGIN line. The row without an answer meets neither branch, so just its verdict is
    // checked.
    if (c.expected) {
      EXPECT_EQ(received, "kavo1 LOGIN \"alice@example.org\" \"secret\"\r\nkavo2 LOGOUT\r\n");
    } else if (c.answer) {
      EXPECT_EQ(received, "kavo1 LOGIN \"alice@example.org\" \"secret\"\r\n") << "no LOGOUT after a refusal";
    }
  }
}

// Serves one greeting and records the LOGIN line; the answer is a refusal.
std::string login_line_for(const accounts::Account& account, std::string_view secret, ProbeResult* result = nullptr) {
  const auto& certs = certificates();
  ScriptedTlsPeer peer(certs.server_pem, certs.server_key, [](TlsPeerSession& session) {
    session.send("* OK\r\n");
    session.read_line();
    session.send("kavo1 NO\r\n");
  });
  // The address from the resolver carries the peer's port, so callers can pass an account with any
  // port, such as 1, and still reach this peer.
  auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
  auto got = probe_account(account, secret, settings);
  if (result != nullptr) {
    *result = got;
  }
  // Empty when the probe gave up before writing, which the control character cases rely on.
  return peer.received();
}

TEST(ImapProbe, QuotesTheLoginAndRefusesControlCharactersBeforeWriting) {
  // Each quote and each backslash of the secret gets a backslash before it: pa"ss\word goes out as
  // pa\"ss\\word.
  EXPECT_EQ(login_line_for(mail_account(1), "pa\"ss\\word"),
            "kavo1 LOGIN \"alice@example.org\" \"pa\\\"ss\\\\word\"\r\n");
  // Trimmed of white space around, as stored.
  EXPECT_EQ(login_line_for(mail_account(1), "  secret \u3000"), "kavo1 LOGIN \"alice@example.org\" \"secret\"\r\n");
  // A tab, DEL and U+0085. The last is the two bytes C2 85 in UTF-8, so a check limited to ASCII
  // controls would miss it. The ellipsis below is the opposite case: it contains the byte 80 but
  // is no control character.
  for (std::string_view secret : {"pa\tss", "pa\x7Fss", "pa\u0085ss"}) {
    SCOPED_TRACE(secret);
    ProbeResult result;
    EXPECT_EQ(login_line_for(mail_account(1), secret, &result), "") << "nothing after the handshake";
    EXPECT_EQ(result, std::unexpected("login contains unsupported control characters"));
  }
  // Characters, not bytes: the lead and trail bytes of "é" and "…" are no control bytes.
  EXPECT_EQ(quote_imap_string("caf\u00e9 \u2026"), "caf\u00e9 \u2026");
}

TEST(ImapProbe, TheLoginNameIsTheTrimmedUsernameElseTheEmail) {
  auto account = mail_account(1);
  // Three spaces trim to nothing, so the name falls back to the email; the padded name further
  // down trims to alice.
  account.config["username"] = "   ";
  EXPECT_EQ(login_line_for(account, "pw"), "kavo1 LOGIN \"alice@example.org\" \"pw\"\r\n");
  account.config["username"] = "  alice  ";
  EXPECT_EQ(login_line_for(account, "pw"), "kavo1 LOGIN \"alice\" \"pw\"\r\n");
}

TEST(ImapProbe, APortOutOfRangeOrNotANumberProbes993) {
  // The range accepted is 0 to 65535 with both ends included: 65536 and -1 fall back to 993, while
  // 0 is asked for as it stands.
  const std::vector<std::pair<std::optional<nlohmann::ordered_json>, std::uint16_t>> cases = {
      {65536, 993}, {-1, 993}, {"993", 993}, {std::nullopt, 993}, {0, 0}, {65535, 65535}, {143, 143}};
  for (const auto& [port, expected] : cases) {
    SCOPED_TRACE(port ? port->dump() : "missing");
    auto account = mail_account(0);
    if (port) {
      account.config["imap_port"] = *port;
    } else {
      account.config.erase("imap_port");
    }
    auto log = std::make_shared<ResolverLog>();
    // No address: the port asked of the resolver is the port probed.
    probe_account(account, "pw", test_ca_settings(fixed_resolver({}, log)));
    // Must stop the test when it fails, since the next line reads the first entry.
    ASSERT_EQ(log->asked.size(), 1u);
    EXPECT_EQ(log->asked[0], std::make_pair(std::string("localhost"), expected));
  }
}

TEST(ImapProbe, SettingsThatCannotWorkFailBeforeAnyResolution) {
  auto log = std::make_shared<ResolverLog>();
  auto settings = test_ca_settings(fixed_resolver({}, log));
  auto without = [](std::string key) {
    auto account = mail_account(993);
    account.config.erase(key);
    return account;
  };
  auto with = [](std::string key, nlohmann::ordered_json value) {
    auto account = mail_account(993);
    account.config[key] = std::move(value);
    return account;
  };
  // A host that is blank or not a string counts as missing, but one with a space before or inside
  // it is invalid: the host is not trimmed, unlike the login name. The account type is matched by
  // case, so Email is unsupported.
  const std::vector<std::tuple<accounts::Account, std::string, std::string>> cases = {
      {without("imap_host"), "pw", "account has no IMAP server"},
      {with("imap_host", " \t"), "pw", "account has no IMAP server"},
      {with("imap_host", 7), "pw", "account has no IMAP server"},
      {without("email"), "pw", "account has no IMAP login name"},
      {mail_account(993), "", "account has no saved password"},
      {with("imap_host", "mail example.org"), "pw", "invalid IMAP server name"},
      {with("imap_host", " localhost"), "pw", "invalid IMAP server name"},
      {account_of("imap", {{"imap_host", "localhost"}}), "pw", "unsupported account type"},
      {account_of("Email", {{"imap_host", "localhost"}}), "pw", "unsupported account type"},
  };
  for (const auto& [account, secret, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(probe_account(account, secret, settings), std::unexpected(expected));
  }
  // The log is shared by all the cases, so a lookup made for any of them would show here.
  EXPECT_TRUE(log->asked.empty());
}

TEST(ImapProbe, ResolutionFailuresHaveTheirOwnTexts) {
  // Shared with the resolver's closure, because that call is still blocked when the probe returns
  // and may outlast this function.
  auto released = std::make_shared<std::binary_semaphore>(0);
  auto settings = test_ca_settings([released](const std::string&, std::uint16_t) {
    released->acquire(); // answers only once the test is over
    return std::expected<std::vector<SocketAddress>, std::string>(std::vector<SocketAddress>{});
  });
  // Short, since the first resolver never answers by itself and the probe waits out the whole
  // limit.
  settings.limits.resolution = std::chrono::milliseconds(20);
  EXPECT_EQ(probe_account(mail_account(993), "pw", settings), std::unexpected("server name resolution timed out"));
  // Lets the blocked resolver call return; without it that call would wait forever.
  released->release();
  // Puts the normal limits back, so that the cases below are decided by what their resolvers do
  // and not by 20 milliseconds.
  settings.limits = test_limits();

  settings.resolver = [](const std::string&, std::uint16_t) -> std::expected<std::vector<SocketAddress>, std::string> {
    return std::unexpected("server name could not be resolved");
  };
  EXPECT_EQ(probe_account(mail_account(993), "pw", settings), std::unexpected("server name could not be resolved"));
  settings.resolver = [](const std::string&, std::uint16_t) -> std::expected<std::vector<SocketAddress>, std::string> {
    // A resolver that throws delivers no answer, and the probe reports this with the same text as
    // a limit that ran out.
    throw std::runtime_error("resolver broke");
  };
  EXPECT_EQ(probe_account(mail_account(993), "pw", settings), std::unexpected("server name resolution timed out"));
  // An empty list is a lookup that succeeded without an address, which has a text of its own.
  settings.resolver = fixed_resolver({});
  EXPECT_EQ(probe_account(mail_account(993), "pw", settings), std::unexpected("server name returned no address"));
}

TEST(ImapProbe, TriesEveryAddressInOrderAndNamesTheLastError) {
  const auto& certs = certificates();
  ScriptedTlsPeer peer(certs.server_pem, certs.server_key, [](TlsPeerSession& session) {
    session.send("* OK\r\n");
    session.read_line();
    session.send("kavo1 OK\r\n");
  });
  // ::1 first, where nothing listens on this port.
  auto settings = test_ca_settings(fixed_resolver({loopback(peer.port(), true), loopback(peer.port())}));
  EXPECT_EQ(probe_account(mail_account(peer.port()), "pw", settings), "IMAP sign-in succeeded");

  // A port nobody listens on: the listener of a finished peer is closed.
  std::uint16_t closed_port = peer.port();
  peer.received();
  // With a single address its error is also the last one. The text expected below joins the host,
  // the port and the system's own words for the failure.
  settings.resolver = fixed_resolver({loopback(closed_port)});
  EXPECT_EQ(probe_account(mail_account(closed_port, "127.0.0.1"), "pw", settings),
            std::unexpected("could not reach 127.0.0.1:" + std::to_string(closed_port) + ": Connection refused"));
}

TEST(ImapProbe, OnlyAVerifiedServerEverSeesTheLogin) {
  const auto& certs = certificates();
  // Accepts whatever login it gets, so a probe that went past the certificate check would report
  // success and leave its LOGIN line in received().
  auto greet = [](TlsPeerSession& session) {
    session.send("* OK\r\n");
    session.read_line();
    session.send("kavo1 OK\r\n");
  };
  {
    SCOPED_TRACE("an address the certificate does not name");
    ScriptedTlsPeer peer(certs.bare_pem, certs.bare_key, greet);
    auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
    // A failed certificate check has no text of its own here: the verdict is the one for a server
    // that did not answer.
    EXPECT_EQ(probe_account(mail_account(peer.port(), "127.0.0.1"), "pw", settings),
              std::unexpected("IMAP server did not answer before the timeout"));
    EXPECT_EQ(peer.received(), "");
  }
  {
    SCOPED_TRACE("a host name the certificate does not name");
    ScriptedTlsPeer peer(certs.server_pem, certs.server_key, greet);
    // Sends mail.example.org to the loopback peer, so the connection itself works and the name in
    // the certificate is what stops the probe.
    auto settings = test_ca_settings(fixed_resolver({loopback(peer.port())}));
    EXPECT_EQ(probe_account(mail_account(peer.port(), "mail.example.org"), "pw", settings),
              std::unexpected("IMAP server did not answer before the timeout"));
    EXPECT_EQ(peer.received(), "");
  }
  {
    SCOPED_TRACE("the compiled-in anchors, whatever the environment says");
    // OpenSSL's default verify paths follow these two variables, so a prober that loaded them
    // would take the test CA as an anchor.
    kavo_test::ScopedEnv file("SSL_CERT_FILE", certs.ca_pem.string());
    kavo_test::ScopedEnv dir("SSL_CERT_DIR", certs.ca_pem.parent_path().string());
    ScriptedTlsPeer peer(certs.server_pem, certs.server_key, greet);
    // No fixed resolver is passed to this prober, so the account names the loopback address
    // itself.
    auto production = production_account_prober();
    EXPECT_EQ(production->probe(mail_account(peer.port(), "127.0.0.1"), "pw"),
              std::unexpected("IMAP server did not answer before the timeout"));
    EXPECT_EQ(peer.received(), "");
  }
}

TEST(ImapProbe, TheCompiledInAnchorsAreTheBundle) {
  auto settings = production_probe_settings();
  // A lower bound and not an exact count, so the bundle can gain or lose certificates without
  // breaking the test.
  EXPECT_GT(settings.anchors.size(), 100u);
  for (const auto& der : settings.anchors) {
    // d2i_X509 moves the pointer it is given past the bytes it parsed, so it gets this local one.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    // Null means that the entry is no DER certificate. Otherwise the caller owns the object and
    // has to free it.
    ASSERT_NE(certificate, nullptr);
    X509_free(certificate);
  }
  EXPECT_EQ(settings.limits.resolution, std::chrono::seconds(8));
  EXPECT_EQ(settings.limits.http, std::chrono::seconds(8));
}

} // namespace
} // namespace settings::testing
