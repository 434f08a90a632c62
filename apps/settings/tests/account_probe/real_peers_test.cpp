// The probe against a private Dovecot and a private Apache with mod_dav,
// started by the tests; skipped where those programs are not installed.

#include "probe_fixture.hpp"

#include <kavo_test/mail_dav_peers.hpp>

namespace settings::testing {
namespace {

using kavo_test::ApachePeer;
using kavo_test::DovecotPeer;

TEST(ProbeAgainstDovecot, SignsInRefusesAndChecksTheCertificate) {
  const auto& certs = certificates();
  auto dovecot = DovecotPeer::start(certs.server_pem, certs.server_key);
  if (!dovecot) {
    GTEST_SKIP() << "Dovecot is not installed here or did not start";
  }
  auto account = mail_account(dovecot->port);
  account.config["username"] = DovecotPeer::user;
  // "localhost" listed as ::1 first, where nothing listens.
  auto settings = test_ca_settings(fixed_resolver({loopback(dovecot->port, true), loopback(dovecot->port)}));
  EXPECT_EQ(probe_account(account, DovecotPeer::password, settings), "IMAP sign-in succeeded");

  // Against the system resolver and by address, as the program runs.
  auto by_address = mail_account(dovecot->port, "127.0.0.1");
  by_address.config["username"] = DovecotPeer::user;
  EXPECT_EQ(probe_account(by_address, DovecotPeer::password, test_ca_settings()), "IMAP sign-in succeeded");

  // Last of the sign-ins: Dovecot delays every later sign-in from an address
  // that failed one, which a loaded machine can push past the time limit.
  EXPECT_EQ(probe_account(account, "wrong", settings), std::unexpected("IMAP server rejected the saved credential"));

  kavo_test::ScopedEnv file("SSL_CERT_FILE", certs.ca_pem.string());
  kavo_test::ScopedEnv dir("SSL_CERT_DIR", certs.ca_pem.parent_path().string());
  EXPECT_EQ(production_account_prober()->probe(by_address, DovecotPeer::password),
            std::unexpected("IMAP server did not answer before the timeout"));
}

TEST(ProbeAgainstDovecot, AnAddressNeedsAnAddressInTheCertificate) {
  const auto& certs = certificates();
  auto dovecot = DovecotPeer::start(certs.bare_pem, certs.bare_key);
  if (!dovecot) {
    GTEST_SKIP() << "Dovecot is not installed here or did not start";
  }
  auto account = mail_account(dovecot->port, "127.0.0.1");
  account.config["username"] = DovecotPeer::user;
  EXPECT_EQ(probe_account(account, DovecotPeer::password, test_ca_settings()),
            std::unexpected("IMAP server did not answer before the timeout"));
}

TEST(ProbeAgainstApache, PropfindVerdicts) {
  const auto& certs = certificates();
  auto apache = ApachePeer::start(certs.server_pem, certs.server_key);
  if (!apache) {
    GTEST_SKIP() << "Apache with mod_dav is not installed here or did not start";
  }
  auto settings = test_ca_settings(fixed_resolver({loopback(apache->port)}));
  auto dav = [&](std::string path, std::string password) {
    auto account = account_of("webdav", {{"base_url", apache->url(path)}, {"username", ApachePeer::user}});
    return probe_account(account, password, settings);
  };
  EXPECT_EQ(dav("/dav", ApachePeer::password), "Server accepted the signed-in DAV request");
  EXPECT_EQ(dav("/dav", "wrong"), std::unexpected("server rejected the saved credential"));
  EXPECT_EQ(dav("/moved", ApachePeer::password), std::unexpected("server returned HTTP 302"));
  EXPECT_EQ(dav("/denied", ApachePeer::password), std::unexpected("server returned HTTP 403"));
}

} // namespace
} // namespace settings::testing
