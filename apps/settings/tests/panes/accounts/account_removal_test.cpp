// Removing an account from the External Accounts page: in the window a row's
// "Remove" asks first and only the confirmation removes; an agent's "remove"
// removes at once; a failure is shown on the page. The info card says when
// the vault works on its local key.

#include "accounts_window.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/widgets/button.hpp>

#include <gtest/gtest.h>

#include <string>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;

// Removes accounts through the window and through an agent, then compares what the page shows,
// what the tree lists and what the stores hold on disk. The window's way takes two presses with a
// wait between them, and the write runs on a worker; the agent's way is one call that answers when
// the write has ended. Each test starts from accounts written to disk before the page is opened.
// Device files put in the sandbox switch on a write fault or a Secret Service.
constexpr std::string_view removal_fixture_store = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
   "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}},
  {"id":"w1","type_id":"webdav","display_name":"Files","config":{"id":"w1","label":"Files",
   "base_url":"https://dav.example.test/files/","username":"alice"}}
]})";

// The whole text is matched, and it starts with the account's display name, so it has to follow
// the name of m1 in the fixture.
constexpr std::string_view removal_card_caption =
    "Work mail will be removed from this device. Locally cached copies may be removed by its apps; data on the "
    "provider is not deleted. The encrypted credential and local sync-health record are removed.";
constexpr std::string_view vault_local_key_caption =
    "The desktop Secret Service is unavailable, so this session uses an owner-only local vault key. Install or "
    "unlock a Secret Service for stronger key custody.";

class AccountRemoval : public AccountsWindow {
protected:
  // m1 gets a record in each of the three places a removal has to clear: the account store, the
  // sync status and the vault. All are written before open_page, so the first page is built from
  // them.
  void SetUp() override {
    kavo_test::write_file(accounts::account_store_path_in(root()), std::string(removal_fixture_store));
    kavo_test::write_file(accounts::sync_status_path_in(root()), R"({"statuses":{"m1":{"health":"healthy"}}})");
    auto vault = accounts::vault::SecretVault::open();
    vault.put("m1", {secrets::SecretText("s3cret"), nlohmann::ordered_json::object()});
    ASSERT_TRUE(vault.try_save());
    open_page();
  }

  // Kept apart from SetUp so that a test can open a second window on the files as they are by
  // then.
  void open_page() {
    open_window(settings_launch_description());
    ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
  }

  // The confirmation, and the removal it starts written on the pane's
  // worker.
  void confirm() {
    // It is read before it takes a press.
    driver->advance(kavo_ui::Button::confirmation_wait);
    click("settings.accounts.remove.confirm");
    // The worker may still be writing when the click returns. Reading the stores before writing()
    // turns false could still find the old records.
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().writing(); })) << "the removal never ended";
  }

  // True as long as one of the three records is left, so a false result proves that all of them
  // are gone. The files are loaded anew on each call, independent of what the pane holds in
  // memory.
  static bool stored(std::string_view id) {
    return accounts::AccountStore::load().get(id) != nullptr ||
           accounts::status::AccountSyncStatusStore::load().get(id) != nullptr ||
           accounts::vault::SecretVault::open().get(id) != nullptr;
  }
};

TEST_F(AccountRemoval, RemoveAsksFirstCancelKeepsEverythingAndTheConfirmationRemoves) {
  click("settings.accounts.remove.m1");
  EXPECT_TRUE(page_shows("Remove account?"));
  EXPECT_TRUE(page_shows(removal_card_caption));
  EXPECT_TRUE(stored("m1")) << "a click on Remove only asks";

  // After the cancel the row is back to its first state, and the next removal has to ask again
  // from the start.
  click("settings.accounts.remove.cancel");
  EXPECT_FALSE(page_shows("Remove account?"));
  EXPECT_TRUE(stored("m1"));
  EXPECT_TRUE(page_shows("Work mail"));

  click("settings.accounts.remove.m1");
  confirm();
  EXPECT_FALSE(stored("m1"));
  EXPECT_FALSE(page_shows("Work mail"));
  EXPECT_FALSE(page_shows("Remove account?"));
  EXPECT_TRUE(page_shows("Files"));
  EXPECT_FALSE(tree_lists("m1")) << "the published tree drops the node with the page";
  EXPECT_TRUE(tree_lists("w1"));
}

// The fault makes the account store's save fail. The page joins its own prefix, the failed step
// and the cause into one line, and the confirmation closes even though the account stays.
TEST_F(AccountRemoval, AFailedRemovalIsShownOnThePageAndChangesNothing) {
  kavo_test::write_device(sandbox, R"({"faults": {"accounts.store.save": "disk full"}})");
  click("settings.accounts.remove.m1");
  confirm();
  EXPECT_TRUE(page_shows("Could not remove account: could not remove account metadata: disk full"));
  EXPECT_TRUE(stored("m1"));
  EXPECT_TRUE(page_shows("Work mail"));
  EXPECT_FALSE(page_shows("Remove account?"));

  // The fault is lifted, but the old message already has to go when Remove is pressed, before
  // anything is confirmed.
  kavo_test::write_device(sandbox, "{}");
  click("settings.accounts.remove.m1");
  EXPECT_FALSE(page_shows("Could not remove account: could not remove account metadata: disk full"))
      << "a new request clears the old failure";
}

// No confirmation is pressed here. The answer comes after the write, so the stores can be read at
// once, without the wait that confirm() needs.
TEST_F(AccountRemoval, AnAgentRemovesOnceWrittenAndIsRefusedAnAccountThatIsGone) {
  ASSERT_TRUE(tree_lists("m1"));
  const auto removed = agent("settings.account:m1", "remove");
  EXPECT_EQ(removed.kind, RoadOutcome::Kind::succeeded) << removed.message;
  EXPECT_FALSE(stored("m1"));
  EXPECT_FALSE(page_shows("Work mail"));
  EXPECT_FALSE(tree_lists("m1"));

  // The account's node has left the tree, so the operation is started by its name and JSON
  // arguments. This reaches the operation's own check that the account exists.
  auto again = driver->start(kavo_ui::testing::Driver::ticket(90),
                             kavo_ui::OperationClass::Effect,
                             "settings.account-operation",
                             R"({"Remove":{"id":"m1"}})");
  const auto* rejected = std::get_if<kavo_ui::OperationRejected>(&again.value);
  // get_if gives null when the operation ended any other way, so this has to hold before the
  // message is read.
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->message, "account no longer exists");
}

TEST_F(AccountRemoval, TheInfoCardSaysWhenTheVaultWorksOnTheLocalKey) {
  EXPECT_TRUE(page_shows(vault_local_key_caption));
  kavo_test::write_device(sandbox, R"({"secret_service": {"present": true}})");
  // The old window is destroyed before a new one opens, so the caption is judged on a page built
  // with the Secret Service present.
  driver.reset();
  open_page();
  EXPECT_FALSE(page_shows(vault_local_key_caption));
}

} // namespace
} // namespace settings::panes
