// The account connection check as the root runs it: one at a time, on a
// worker that owns its copies, ended by the poll; and the same check started
// by an agent or by a click on a row's button, against scripted and real
// servers, with its end shown as the window's notice.

#include "account_probe/account_prober.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/accounts/accounts_pane.hpp"

#include <accounts/config_root.hpp>
#include <accounts/vault.hpp>
#include <kavo_test/mail_dav_peers.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/tls_peers.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <mutex>

namespace settings::panes {
namespace {

using kavo_test::find_control;
using kavo_ui::CompletionRecord;
using kavo_ui::OperationClass;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

// Answers every probe with `answer` and remembers what it was given.
class FakeProber final : public AccountProber {
public:
  explicit FakeProber(ProbeResult answer) : answer(std::move(answer)) {}
  // The check calls this from a worker, so the list is guarded. The method is const in the
  // interface, hence the mutable members, and the secret is copied because the view may not
  // outlive the call.
  ProbeResult probe(const accounts::Account& account, std::string_view secret) const override {
    std::lock_guard lock(mutex);
    seen.emplace_back(account.id, std::string(secret));
    return answer;
  }
  // Returns a copy made under the lock, so the caller can compare it while a worker is still
  // adding to the list.
  std::vector<std::pair<std::string, std::string>> probes() const {
    std::lock_guard lock(mutex);
    return seen;
  }

private:
  // Set once in the constructor and never changed, so it needs no lock for itself.
  ProbeResult answer;
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::string, std::string>> seen;
};

// The two arguments aim m1 and w1 at a test's own servers. "bare" is a complete account too; what
// sets it apart is that open() puts no secret for it into the vault.
std::string store_with(std::uint16_t imap_port, const std::string& dav_url) {
  nlohmann::ordered_json store = {{"accounts",
                                   {{{"id", "m1"},
                                     {"type_id", "email"},
                                     {"display_name", "Work mail"},
                                     {"config",
                                      {{"display_name", "Work mail"},
                                       {"email", "alice@example.test"},
                                       {"imap_host", "127.0.0.1"},
                                       {"imap_port", imap_port},
                                       {"imap_tls", true},
                                       {"smtp_host", "smtp.example.test"},
                                       {"smtp_port", 465},
                                       {"smtp_tls", true},
                                       {"username", "alice"}}}},
                                    {{"id", "w1"},
                                     {"type_id", "webdav"},
                                     {"display_name", "Files"},
                                     {"config",
                                      {{"id", "w1"},
                                       {"label", "Files"},
                                       {"base_url", dav_url},
                                       {"username", "alice"},
                                       {"enabled", true},
                                       {"tint", 0}}}},
                                    {{"id", "bare"},
                                     {"type_id", "webdav"},
                                     {"display_name", "No password"},
                                     {"config",
                                      {{"id", "bare"},
                                       {"label", "No password"},
                                       {"base_url", "https://dav.example.test/"},
                                       {"username", "a"},
                                       {"enabled", true},
                                       {"tint", 0}}}}}}};
  return store.dump();
}

class AccountCheck : public kavo_test::SectionWindow {
protected:
  // The store holds "m1" (IMAP on 127.0.0.1:`imap_port`), "w1" (WebDAV at
  // `dav_url`) and "bare"; the vault holds `password` for m1 and w1.
  void open(SharedAccountProber prober,
            std::uint16_t imap_port = 993,
            const std::string& dav_url = "https://dav.example.test/",
            const std::string& password = "secret") {
    // The store and the vault are both on disk before the window opens, so the app starts with the
    // accounts and their secrets in place.
    kavo_test::write_file(accounts::account_store_path_in(sandbox.config / "kavo"), store_with(imap_port, dav_url));
    auto vault = accounts::vault::SecretVault::open();
    // "bare" is left out on purpose: a test needs an account whose check is refused for lack of a
    // saved credential.
    for (const char* id : {"m1", "w1"}) {
      vault.put(id, accounts::vault::SecretRecord{secrets::SecretText(password)});
    }
    // try_save reports failure by its result. Without this check a vault that was not written
    // would show up later as a puzzling refusal.
    ASSERT_TRUE(vault.try_save());
    open_on_road(settings_launch_description(build_pane, std::move(prober)));
    driver->pump();
  }

  // The number makes the ticket by which the test later polls or cancels, so each start in a test
  // uses a new one. The id is pasted into the JSON without escaping and must not hold quotes or
  // backslashes.
  kavo_ui::StartOutcome start_test(std::uint64_t number, std::string_view id) {
    return driver->start(Driver::ticket(number),
                         OperationClass::Effect,
                         "settings.account-operation",
                         R"({"Test":{"id":")" + std::string(id) + R"("}})");
  }

  // An outcome that is not a rejection gives "not rejected", so a comparison with the expected
  // message fails with readable text instead of reading a missing value.
  static std::string rejection(const kavo_ui::StartOutcome& outcome) {
    const auto* rejected = std::get_if<kavo_ui::OperationRejected>(&outcome.value);
    return rejected != nullptr ? rejected->message : "not rejected";
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(AccountCheck, OneCheckAtATimeEndedByThePollOrItsCancel) {
  auto prober = std::make_shared<FakeProber>("IMAP sign-in succeeded");
  open(prober);
  // Held workers do not run until run_all is called, so the test decides what happens while a
  // check is still open.
  auto held = std::make_shared<HeldWorkers>();
  app().set_account_check_workers(WorkerStarter::holding(held));

  ASSERT_EQ(start_test(1, "m1"), kavo_ui::StartOutcome::accepted());
  // Starting the check also brings the accounts section to the front, so its result is seen where
  // it belongs.
  EXPECT_EQ(app().current_section(), SettingsSection::external_accounts);
  // Ticket 1 still holds the single place for a check, even though this one is for another
  // account.
  EXPECT_EQ(rejection(start_test(2, "w1")), "an account connection check is already running");
  // An empty poll means that the ticket has no end yet. The same poll with true as its second
  // argument cancels, and reports the cancellation at once without waiting for the worker.
  EXPECT_EQ(driver->poll(Driver::ticket(1)), std::nullopt) << "the worker has not run";
  EXPECT_EQ(driver->poll(Driver::ticket(1), true),
            (CompletionRecord{Driver::ticket(1), CompletionRecord::Cancelled{"connection check cancelled"}}));

  // Accepted although the cancelled worker has not run yet: the place is freed by the cancel, not
  // by the end of the worker.
  ASSERT_EQ(start_test(3, "w1"), kavo_ui::StartOutcome::accepted());
  // The two are the workers of tickets 1 and 3. Ticket 2 was refused before a worker was made for
  // it.
  EXPECT_EQ(held->run_all(), 2u) << "the cancelled worker runs to its end; its result is dropped";
  driver->pump();
  EXPECT_EQ(driver->poll(Driver::ticket(1)), std::nullopt) << "the cancelled ticket is gone";
  EXPECT_EQ(
      driver->poll(Driver::ticket(3)),
      (CompletionRecord{Driver::ticket(3), CompletionRecord::Succeeded{{}, std::nullopt, "IMAP sign-in succeeded"}}));
  // The cancelled check's probe is in the list too, with its own account and secret: the worker
  // works on copies, so the cancel and the next start take nothing away from it.
  EXPECT_EQ(prober->probes(), (std::vector<std::pair<std::string, std::string>>{{"m1", "secret"}, {"w1", "secret"}}));

  // A device-local operation may run beside a check.
  ASSERT_EQ(start_test(4, "m1"), kavo_ui::StartOutcome::accepted());
  // Check 4 is still held and never run here, so the Wi-Fi operation really starts beside an open
  // check.
  auto wifi = driver->start(Driver::ticket(5),
                            OperationClass::Effect,
                            "settings.network-operation",
                            R"({"SetWifiEnabled":{"enabled":true}})");
  EXPECT_EQ(wifi, kavo_ui::StartOutcome::accepted()) << rejection(wifi);
}

TEST_F(AccountCheck, RefusalsAndFailures) {
  open(std::make_shared<FakeProber>(std::unexpected("IMAP server rejected the saved credential")));
  auto held = std::make_shared<HeldWorkers>();
  app().set_account_check_workers(WorkerStarter::holding(held));
  // Both refusals come at the start, as a rejection and not as a failed completion. They leave the
  // place free, since ticket 3 is accepted right after them.
  EXPECT_EQ(rejection(start_test(1, "bare")), "this account has no saved credential; sign in again first");
  EXPECT_EQ(rejection(start_test(2, "nobody")), "account no longer exists");

  ASSERT_EQ(start_test(3, "m1"), kavo_ui::StartOutcome::accepted());
  held->run_all();
  // The window takes the check's end at its sync.
  driver->pump();
  // The code is the same for each failed check; the prober's own text travels as the message.
  EXPECT_EQ(driver->poll(Driver::ticket(3)),
            (CompletionRecord{
                Driver::ticket(3),
                CompletionRecord::Failed{
                    "account_connection_failed", "IMAP server rejected the saved credential", std::nullopt, 1}}));

  // These workers end without handing over a result. The check must still end with a failure of
  // its own, or its ticket would stay open and block later checks.
  app().set_account_check_workers(WorkerStarter::dropping_results());
  ASSERT_EQ(start_test(4, "m1"), kavo_ui::StartOutcome::accepted());
  driver->pump();
  EXPECT_EQ(
      driver->poll(Driver::ticket(4)),
      (CompletionRecord{Driver::ticket(4),
                        CompletionRecord::Failed{
                            "account_connection_failed", "account check stopped unexpectedly", std::nullopt, 1}}));
  // Shows that a check which ended without a result has given its place back.
  EXPECT_EQ(start_test(5, "m1"), kavo_ui::StartOutcome::accepted()) << "the stopped check ended";
}

class AccountCheckOnPeers : public AccountCheck {
protected:
  static const kavo_test::TestCertificates& certificates() {
    // Made once per process and shared by the tests, since running openssl for each would be slow.
    // If it fails, the empty result is kept and each later call throws as well.
    static const auto made = kavo_test::make_test_certificates();
    if (!made) {
      throw std::runtime_error("could not make the test certificates with openssl");
    }
    return *made;
  }
  static SharedAccountProber test_ca_prober() {
    ProbeSettings settings;
    // Trusting the test CA is what lets the handshake with the local servers succeed; the
    // production prober in the test below lacks it and fails.
    settings.anchors = {certificates().ca_der};
    // Five seconds for each limit keep a server that hangs from stalling the test for long.
    settings.limits = {std::chrono::seconds(5),
                       std::chrono::seconds(5),
                       std::chrono::seconds(5),
                       std::chrono::seconds(5),
                       std::chrono::seconds(5)};
    return make_account_prober(std::move(settings));
  }

  // A click on the row's test button, then frames until the road shows the
  // check's end as its notice. A click that started nothing (the page moved
  // under it) is made again on the button where it now is.
  std::optional<RoadOutcome> click_test_button(std::string_view id) {
    (void)kavo_test::invoke_on_road(*driver, *road, "settings.section:external_accounts", "open");
    // The row's button is there to be found once the accounts section has been drawn, so a frame
    // runs before the search.
    driver->pump();
    // Clicks again only while nothing is in flight and no notice is shown. A quick check may
    // already have ended within the click's own frames; without the notice test it would be
    // started a second time.
    for (int attempt = 0; attempt < 3 && road->in_flight() == 0 && !road->last_notice(); ++attempt) {
      // Looked up anew at each attempt, because the page may have been rebuilt and an older
      // pointer or position would no longer hold.
      const auto* button = find_control<kavo_ui::Button>(driver->root(), "settings.accounts.test." + std::string(id));
      if (button == nullptr) {
        ADD_FAILURE() << "no test button for " << id;
        return std::nullopt;
      }
      // Aims at the middle of the button: edges at 100 and 180 give 140.
      const auto at = button->get_rect();
      driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    }
    const bool ended = kavo_test::run_until(*driver, [&] { return road->last_notice().has_value(); });
    EXPECT_TRUE(ended) << "the click started no check, or its end was never shown";
    // When the wait runs out this is empty, which the caller's ASSERT_TRUE stops at before reading
    // the notice.
    return road->last_notice();
  }
};

TEST_F(AccountCheckOnPeers, AClickOnTheRowChecksTheAccountAndShowsTheNotice) {
  const auto& certs = certificates();
  // The script greets, reads one line and answers it. The reply has to carry the tag "kavo1" of
  // the client's LOGIN, since IMAP matches replies to commands by tag. The LOGOUT that follows
  // gets no answer, and the check succeeds all the same.
  kavo_test::ScriptedTlsPeer peer(certs.server_pem, certs.server_key, [](kavo_test::TlsPeerSession& session) {
    session.send("* OK ready\r\n");
    session.read_line();
    session.send("kavo1 OK Logged in\r\n");
  });
  open(test_ca_prober(), peer.port());
  auto notice = click_test_button("m1");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(notice->message, "IMAP sign-in succeeded");
  // Pins the whole exchange: one LOGIN with the stored name and secret, then LOGOUT, and nothing
  // else.
  EXPECT_EQ(peer.received(), "kavo1 LOGIN \"alice\" \"secret\"\r\nkavo2 LOGOUT\r\n");
}

TEST_F(AccountCheckOnPeers, TheProductionProberRefusesTheTestServer) {
  const auto& certs = certificates();
  kavo_test::ScriptedTlsPeer peer(
      certs.server_pem, certs.server_key, [](kavo_test::TlsPeerSession& session) { session.send("* OK ready\r\n"); });
  // A null prober selects the production one, which does not know the test CA. The DAV address
  // uses plain http, and nothing needs to listen on its port.
  open(nullptr, peer.port(), "http://127.0.0.1:1/dav");
  auto notice = click_test_button("m1");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(notice->message, "IMAP server did not answer before the timeout");
  // The important part of this test: no LOGIN line, and so no password, reached a server whose
  // certificate is not trusted.
  EXPECT_EQ(peer.received(), "");

  auto dav = kavo_test::invoke_on_road(*driver, *road, "settings.account:w1", "test", {}, kavo_test::worker_patience);
  ASSERT_TRUE(dav) << dav.error();
  EXPECT_EQ(dav->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(dav->code, "account_connection_failed");
  // The message shows that the address was refused for its scheme, before the credential could be
  // sent over an open connection.
  EXPECT_EQ(dav->message, "refusing to send a credential without HTTPS");
}

TEST_F(AccountCheckOnPeers, AnAgentChecksAgainstDovecotAndApache) {
  const auto& certs = certificates();
  // Both servers are needed because one window checks m1 against Dovecot and w1 against Apache.
  if (!kavo_test::DovecotPeer::installed() || !kavo_test::ApachePeer::installed()) {
    GTEST_SKIP() << "Dovecot or Apache with mod_dav is not installed here (scripts/test installs them)";
  }
  // Receives the reason when a server does not start, and is printed by the assertion after each
  // start.
  std::string why;
  auto dovecot = kavo_test::DovecotPeer::start(certs.server_pem, certs.server_key, why);
  ASSERT_NE(dovecot, nullptr) << why;
  auto apache = kavo_test::ApachePeer::start(certs.server_pem, certs.server_key, why);
  ASSERT_NE(apache, nullptr) << why;
  // Both servers use the certificate that the prober trusts, and the DAV address is https, so
  // neither refusal of the test above applies. The password must be the one that both servers
  // accept.
  open(test_ca_prober(), dovecot->port, "https://127.0.0.1:" + std::to_string(apache->port) + "/dav", "secret");
  // The agent's road names the account as the target and "test" as the action, where the click
  // went through the button.
  auto mail = kavo_test::invoke_on_road(*driver, *road, "settings.account:m1", "test", {}, kavo_test::worker_patience);
  ASSERT_TRUE(mail) << mail.error();
  EXPECT_EQ(mail->message, "IMAP sign-in succeeded");
  auto dav = kavo_test::invoke_on_road(*driver, *road, "settings.account:w1", "test", {}, kavo_test::worker_patience);
  ASSERT_TRUE(dav) << dav.error();
  EXPECT_EQ(dav->message, "Server accepted the signed-in DAV request");
}

} // namespace
} // namespace settings::panes
