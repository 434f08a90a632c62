// The probe against a private Dovecot and a private Apache with mod_dav,
// started by the tests; skipped where those programs are not installed, and
// failed where they are and do not start.

#include "probe_fixture.hpp"

#include <kavo_test/mail_dav_peers.hpp>

namespace settings::testing {
namespace {

using kavo_test::ApachePeer;
using kavo_test::DovecotPeer;

TEST(ProbeAgainstDovecot, SignsInRefusesAndChecksTheCertificate) {
  const auto& certs = certificates();
  if (!DovecotPeer::installed()) {
    GTEST_SKIP() << "Dovecot is not installed here (scripts/test installs it)";
  }
  std::string why;
  auto dovecot = DovecotPeer::start(certs.server_pem, certs.server_key, why);
  ASSERT_NE(dovecot, nullptr) << why;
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
  if (!DovecotPeer::installed()) {
    GTEST_SKIP() << "Dovecot is not installed here (scripts/test installs it)";
  }
  std::string why;
  auto dovecot = DovecotPeer::start(certs.bare_pem, certs.bare_key, why);
  ASSERT_NE(dovecot, nullptr) << why;
  auto account = mail_account(dovecot->port, "127.0.0.1");
  account.config["username"] = DovecotPeer::user;
  EXPECT_EQ(probe_account(account, DovecotPeer::password, test_ca_settings()),
            std::unexpected("IMAP server did not answer before the timeout"));
}

TEST(ProbeAgainstApache, PropfindVerdicts) {
  const auto& certs = certificates();
  if (!ApachePeer::installed()) {
    GTEST_SKIP() << "Apache with mod_dav is not installed here (scripts/test installs it)";
  }
  std::string why;
  auto apache = ApachePeer::start(certs.server_pem, certs.server_key, why);
  ASSERT_NE(apache, nullptr) << why;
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

// An installed peer that does not come up (here: its certificate is
// missing) is a failure that says why, never taken for a peer that is not
// installed.
TEST(ProbePeers, APeerThatDoesNotComeUpSaysWhy) {
  if (!DovecotPeer::installed() && !ApachePeer::installed()) {
    GTEST_SKIP() << "neither Dovecot nor Apache with mod_dav is installed here (scripts/test installs them)";
  }
  const std::filesystem::path missing = "/nonexistent/kavo-test/server.pem";
  std::string why;
  if (DovecotPeer::installed()) {
    EXPECT_EQ(DovecotPeer::start(missing, missing, why), nullptr);
    EXPECT_TRUE(why.starts_with("Dovecot did not come up; it said: ")) << why;
    EXPECT_NE(why.find(missing.string()), std::string::npos) << why;
  }
  if (ApachePeer::installed()) {
    EXPECT_EQ(ApachePeer::start(missing, missing, why), nullptr);
    EXPECT_TRUE(why.starts_with("Apache did not come up; it said: ")) << why;
    EXPECT_NE(why.find(missing.string()), std::string::npos) << why;
  }
}

} // namespace
} // namespace settings::testing
