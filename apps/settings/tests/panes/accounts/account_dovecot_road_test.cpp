// Saving a mail account and replacing its password in the window against a
// private Dovecot: the checks run on the window's own workers with a prober
// that trusts the test CA and sends the preset host to the test server.
// Skipped where Dovecot is not installed.

#include "accounts_window.hpp"

#include <kavo_test/mail_dav_peers.hpp>
#include <kavo_test/tls_peers.hpp>
#include <kavo_test/workers.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace settings::panes {
namespace {

using kavo_test::DovecotPeer;
using kavo_ui::RoadOutcome;
using namespace std::chrono_literals;

constexpr std::string_view mail_id = "alice@example.test";
// The titles also tell whether the form or the card is open: the tests wait for them to appear or
// go.
constexpr std::string_view mail_form_title = "Add Email account";
constexpr std::string_view reauth_card_title = "Replace saved password";

const kavo_test::TestCertificates& certificates() {
  static const auto made = kavo_test::make_test_certificates();
  if (!made) {
    throw std::runtime_error("could not make the test certificates with openssl");
  }
  return *made;
}

class AccountRoadsOnDovecot : public AccountsWindow {
protected:
  // A skip or a failed assertion here keeps the test body from running, so no test meets a window
  // that was never opened.
  void SetUp() override {
    if (!DovecotPeer::installed()) {
      GTEST_SKIP() << "Dovecot is not installed here (scripts/test installs it)";
    }
    std::string why;
    dovecot = DovecotPeer::start(certificates().server_pem, certificates().server_key, why);
    ASSERT_NE(dovecot, nullptr) << why;
    ProbeSettings settings;
    settings.anchors = {certificates().ca_der};
    settings.limits = {5s, 5s, 5s, 5s, 5s};
    // The port and the shared record are captured by value, because the prober calls this from a
    // worker and must not depend on the fixture's own members.
    settings.resolver = [port = dovecot->port, asked = asked](const std::string& host, std::uint16_t asked_port) {
      {
        // The inner block gives the lock back as soon as the name is noted.
        const std::lock_guard guard(asked->lock);
        asked->names.emplace_back(host, asked_port);
      }
      SocketAddress address;
      // Whatever host was asked for, the answer is the local Dovecot. Port and address go in
      // network byte order, and the length must be that of the IPv4 form, not of the larger
      // storage.
      auto* in4 = reinterpret_cast<sockaddr_in*>(&address.storage);
      in4->sin_family = AF_INET;
      in4->sin_port = htons(port);
      in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.length = sizeof(sockaddr_in);
      return std::expected<std::vector<SocketAddress>, std::string>(std::vector{address});
    };
    open_window(settings_launch_description(build_pane, make_account_prober(std::move(settings))));
  }

  // Frames until `done` holds, waking on the workers' results.
  void run_until(const std::function<bool()>& done, std::string_view what) {
    // On a timeout this ASSERT leaves the helper alone, so the test goes on and its later checks
    // may fail too.
    ASSERT_TRUE(kavo_test::run_until(*driver, done)) << what;
  }

  bool form_open() { return page_shows(mail_form_title); }

  void fill_mail_form(std::string_view password) {
    // The add action may be called from another section, and the form must be open before typing.
    // Nothing is saved yet; that takes the click on the save button.
    ASSERT_NE(agent("settings.section:external_accounts", "add-mail").kind, RoadOutcome::Kind::rejected);
    ASSERT_TRUE(form_open());
    type_into("accounts.form.name", "Alice");
    type_into("accounts.form.identity", "Alice@Example.TEST");
    type_into("accounts.form.username", DovecotPeer::user);
    type_into("accounts.form.password", std::string(password));
  }

  // The whole text, so a comparison also notices a rewrite that changes some other part of the
  // store.
  std::string store_file() const { return kavo_test::read_file(accounts::account_store_path_in(root())); }

  struct Asked {
    std::mutex lock;
    std::vector<std::pair<std::string, std::uint16_t>> names;
  };
  std::unique_ptr<DovecotPeer> dovecot;
  // Made with the fixture, so it exists when SetUp copies it into the resolver.
  std::shared_ptr<Asked> asked = std::make_shared<Asked>();
};

TEST_F(AccountRoadsOnDovecot, APasswordDovecotAcceptsIsSavedThenReplacedOnlyInTheVault) {
  ASSERT_NE(app().current_section(), SettingsSection::external_accounts);
  fill_mail_form(DovecotPeer::password);
  click("settings.accounts.form.save");
  run_until([&] { return !form_open(); }, "the form closes once the server accepted the account");
  // The row keeps the address as it was typed and shows the preset host, not the local server that
  // the resolver led to.
  EXPECT_TRUE(page_shows("Alice@Example.TEST · imap.example.test:993"));
  {
    const std::lock_guard guard(asked->lock);
    // Exactly one name was asked for, the preset IMAP host with its port 993, so the save checked
    // the sign-in once and looked up no other server.
    EXPECT_EQ(asked->names, (std::vector<std::pair<std::string, std::uint16_t>>{{"imap.example.test", 993}}));
  }
  const auto store = accounts::AccountStore::load();
  const auto* saved = store.get(mail_id);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->config.value("username", ""), DovecotPeer::user);
  EXPECT_EQ(secret_of(mail_id), DovecotPeer::password);
  // The journal must be gone once the store and the vault both hold the account.
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(tree_lists(mail_id));
  EXPECT_FALSE(road->last_notice());

  // The password changed on the server; the vault still holds the old one.
  auto vault = accounts::vault::SecretVault::open();
  // Puts an outdated password into the vault behind the window's back. The extra field is there to
  // show that replacing the secret keeps the rest of the record.
  vault.put(mail_id, {secrets::SecretText("old-pw"), {{"kind", "password"}}});
  ASSERT_TRUE(vault.try_save());
  // Replacing a password must touch the vault alone, so the store is compared byte for byte from
  // here on.
  const auto store_before = store_file();

  const std::string sign_in_again = "settings.accounts.reauth." + std::string(mail_id);
  click(sign_in_again);
  ASSERT_TRUE(page_shows(reauth_card_title));
  type_into("accounts.reauth.password", DovecotPeer::password);
  click("settings.accounts.reauth.save");
  run_until([&] { return !page_shows(reauth_card_title); }, "the card closes once the server accepted it");
  {
    // Opened anew to read what was saved, not the copy changed above.
    const auto replaced = accounts::vault::SecretVault::open();
    ASSERT_NE(replaced.get(mail_id), nullptr);
    EXPECT_EQ(replaced.get(mail_id)->secret.view(), DovecotPeer::password);
    EXPECT_EQ(replaced.get(mail_id)->fields, (nlohmann::ordered_json{{"kind", "password"}}));
  }
  EXPECT_EQ(store_file(), store_before);
  EXPECT_FALSE(std::filesystem::exists(journal()));

  // Last: Dovecot delays every later sign-in from an address that failed one.
  click(sign_in_again);
  type_into("accounts.reauth.password", "wrong");
  click("settings.accounts.reauth.save");
  // The refusal is shown while the card stays open for another try, and the vault keeps the
  // password that the server accepted before.
  run_until([&] { return page_shows("Could not update credential: IMAP server rejected the saved credential"); },
            "the rejection is shown");
  EXPECT_TRUE(page_shows(reauth_card_title));
  EXPECT_EQ(secret_of(mail_id), DovecotPeer::password);
  EXPECT_EQ(store_file(), store_before);
}

TEST_F(AccountRoadsOnDovecot, AWrongPasswordIsRefusedAndNothingIsStored) {
  fill_mail_form("wrong");
  click("settings.accounts.form.save");
  // Waits for the refusal first; checked earlier, the empty store would prove nothing, because the
  // check would still be running.
  run_until([&] { return page_shows("Could not save: IMAP server rejected the saved credential"); },
            "the rejection is shown");
  EXPECT_TRUE(form_open());
  // A refused account must leave no trace in any of the four places: store, vault, journal and
  // tree. The form stays open so that the password can be corrected.
  EXPECT_EQ(accounts::AccountStore::load().get(mail_id), nullptr);
  EXPECT_EQ(secret_of(mail_id), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_FALSE(tree_lists(mail_id));
}

} // namespace
} // namespace settings::panes
