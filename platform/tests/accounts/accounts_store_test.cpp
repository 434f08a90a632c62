/*
 * Tests the account store and the sync status store on real files inside a sandbox of XDG folders.
 * They cover both the object and the array form of a stored record, the exact text that save
 * writes, and the rule that a file which could not be read is never written over. Each test writes
 * or saves a file, loads it and compares fields or bytes, so a change of format or member order
 * shows up here.
 */
#include <accounts/accounts_store.hpp>
#include <accounts/sync_status.hpp>

#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace {

std::filesystem::path store_file(const kavo_test::XdgSandbox& sandbox) {
  return accounts::account_store_path_in(sandbox.config / "kavo");
}

TEST(AccountStore, IsEmptyWithoutAFileOrARoot) {
  kavo_test::XdgSandbox sandbox;
  auto store = accounts::AccountStore::load();
  EXPECT_TRUE(store.accounts.empty());
  EXPECT_FALSE(store.load_error);

  // Both variables have to go, since a config folder can be derived from either one. The load then
  // gives a plain empty store with no error.
  kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(accounts::AccountStore::load(), accounts::AccountStore{});
}

TEST(AccountStore, LoadsAccountsInStoreOrderAndFindsThemById) {
  kavo_test::XdgSandbox sandbox;
  // The first account is in object form with an unknown member, "extra", which must not fail the
  // load. The second is in array form and gives only the first two members, so the others take
  // their defaults.
  kavo_test::write_file(store_file(sandbox), R"({
    "accounts": [
      {"id": "ada@example.org", "type_id": "email", "display_name": "Work mail",
       "config": {"imap_host": "imap.example.org"}, "enabled": false, "tint": 3, "owner": "ada", "extra": 1},
      ["webdav-1", "webdav"]
    ],
    "active": {"email": "ada@example.org"}
  })");
  auto store = accounts::AccountStore::load();
  ASSERT_FALSE(store.load_error) << *store.load_error;
  ASSERT_EQ(store.accounts.size(), 2U);

  const auto* mail = store.get("ada@example.org");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->type_id, "email");
  EXPECT_EQ(mail->display_name, "Work mail");
  EXPECT_EQ(mail->config["imap_host"], "imap.example.org");
  EXPECT_FALSE(mail->enabled);
  EXPECT_EQ(mail->tint, 3);
  EXPECT_EQ(mail->owner, "ada");

  const auto& dav = store.accounts[1];
  EXPECT_EQ(dav.id, "webdav-1");
  EXPECT_TRUE(dav.enabled);
  EXPECT_TRUE(dav.config.is_null());
  EXPECT_FALSE(dav.owner);

  EXPECT_EQ(store.active.at("email"), "ada@example.org");
  // Ids are compared with case, so another spelling finds nothing.
  EXPECT_EQ(store.get("ADA@example.org"), nullptr);
}

// One bad account spoils the whole load instead of being skipped. The store is then empty but
// marked, and save has to refuse, or it would replace the user's file with an empty one.
TEST(AccountStore, AnUnreadableFileGivesAnEmptyStoreMarkedWithTheError) {
  struct Case {
    std::string name;
    std::string text;
  };
  // The array form in the fifth case has eight members, one more than the seven an account has.
  // The nested case is balanced JSON, so it is the depth that is put to the test and not a syntax
  // error.
  std::vector<Case> cases = {
      {"not JSON", "{"},
      {"an empty file", ""},
      {"an account without a type", R"({"accounts": [{"id": "a"}]})"},
      {"a tint out of range", R"({"accounts": [{"id": "a", "type_id": "email", "tint": 256}]})"},
      {"too many members in the array form", R"({"accounts": [["a", "email", "", null, true, 0, null, 1]]})"},
      {"a list that is not a list", R"({"accounts": {}})"},
      {"a config nesting a hundred thousand levels",
       R"({"accounts": [{"id": "a", "type_id": "email", "config": )" + std::string(100000, '[') +
           std::string(100000, ']') + "}]}"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_file(store_file(sandbox), c.text);
    // Has to exist before the load so that it catches the message. A new one for each case makes
    // the count of one hold per case.
    logging::Capture capture;
    auto store = accounts::AccountStore::load();
    EXPECT_TRUE(store.accounts.empty()) << c.name;
    EXPECT_TRUE(store.load_error) << c.name;
    EXPECT_EQ(capture.with_message("could not read the account store").size(), 1U) << c.name;
    EXPECT_FALSE(store.save()) << c.name;
    // The file must be unchanged to the byte after the refused save.
    EXPECT_EQ(kavo_test::read_file(store_file(sandbox)), c.text) << c.name;
  }
}

} // namespace

namespace {

// Sets only the id and the type, so each test shows the fields it cares about.
accounts::Account account(std::string id, std::string type_id) {
  accounts::Account out;
  out.id = std::move(id);
  out.type_id = std::move(type_id);
  return out;
}

TEST(AccountStoreSave, WritesTheCompactFormOwnerOnlyAndReadsItBack) {
  kavo_test::XdgSandbox sandbox;
  accounts::AccountStore store;
  auto mail = account("m1", "email");
  mail.display_name = "Work";
  mail.config = {{"email", "alice@example.test"}};
  mail.tint = 4;
  store.upsert(mail);
  auto owned = account("d1", "webdav");
  owned.owner = "ada";
  owned.enabled = false;
  store.upsert(owned);
  // Given with "webdav" first, yet the text expected below has "email" first: the active map is
  // written in key order, while accounts keep the order they were added in.
  store.active = {{"webdav", "d1"}, {"email", "m1"}};

  ASSERT_TRUE(store.save());
  // An absent owner is left out, as for "m1", while an empty display name and a null config are
  // written out, as for "d1".
  EXPECT_EQ(
      kavo_test::read_file(store_file(sandbox)),
      R"({"accounts":[{"id":"m1","type_id":"email","display_name":"Work","config":{"email":"alice@example.test"},)"
      R"("enabled":true,"tint":4},{"id":"d1","type_id":"webdav","display_name":"","config":null,"enabled":false,)"
      R"("tint":0,"owner":"ada"}],"active":{"email":"m1","webdav":"d1"}})");
  // The mask keeps just the permission bits for owner, group and others, which must come to 0600.
  EXPECT_EQ(std::filesystem::status(store_file(sandbox)).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(accounts::AccountStore::load(), store);
}

TEST(AccountStoreSave, UpsertKeepsThePlaceRemoveAndListFollowStoreOrder) {
  accounts::AccountStore store;
  store.upsert(account("a", "email"));
  store.upsert(account("b", "caldav"));
  store.upsert(account("c", "email"));
  auto renamed = account("a", "email");
  renamed.display_name = "Renamed";
  // The id "a" is already present, so this replaces the account where it stands. That is why
  // "Renamed" is still first in the list below.
  store.upsert(renamed);

  auto mail = store.list("email");
  ASSERT_EQ(mail.size(), 2U);
  EXPECT_EQ(mail[0].display_name, "Renamed");
  EXPECT_EQ(mail[1].id, "c");
  EXPECT_TRUE(store.remove("b"));
  // The second call finds nothing to remove and says so.
  EXPECT_FALSE(store.remove("b"));
  EXPECT_EQ(store.accounts.size(), 2U);
  store.active["email"] = "c";
  EXPECT_EQ(store.active_id("email"), "c");
  EXPECT_FALSE(store.active_id("caldav"));
}

TEST(AccountStoreSave, NeverWritesOverAFileThatCouldNotBeReadNorWhenTheDeviceFailsIt) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_file(store_file(sandbox), "{broken");
  auto store = accounts::AccountStore::load();
  // Adding an account does not lift the mark left by the failed load, so the save below is still
  // refused.
  store.upsert(account("a", "email"));
  auto refused = store.save();
  ASSERT_FALSE(refused);
  // The message has to name the file, so that the user can find the one that is broken.
  EXPECT_NE(refused.error().find(store_file(sandbox).string()), std::string::npos) << refused.error();
  EXPECT_EQ(kavo_test::read_file(store_file(sandbox)), "{broken");

  kavo_test::XdgSandbox failing;
  // The faults are keyed by operation, so one file makes both saves fail, each with its own
  // message.
  kavo_test::write_file(failing.state / "kavo" / "device.json",
                        R"({"faults": {"accounts.store.save": "disk full", "accounts.status.save": "disk gone"}})");
  auto failed = accounts::AccountStore{}.save();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "disk full");
  auto status_failed = accounts::status::AccountSyncStatusStore{}.save();
  ASSERT_FALSE(status_failed);
  EXPECT_EQ(status_failed.error(), "disk gone");
  // An injected failure must come before anything is written, so no store file may appear.
  EXPECT_FALSE(std::filesystem::exists(store_file(failing)));
}

TEST(AccountSyncStatusStore, ReadsWritesInIdOrderAndDropsAStatus) {
  kavo_test::XdgSandbox sandbox;
  auto path = accounts::sync_status_path_in(sandbox.config / "kavo");
  // "z" is in object form without a last success. "a" is in array form, where the values after the
  // health are the last attempt, 5, and the last success, 6.
  kavo_test::write_file(path, R"({"statuses": {
    "z": {"health": "needs_authentication", "last_attempt_unix": 100, "message": "token expired"},
    "a": ["healthy", 5, 6]
  }})");
  auto store = accounts::status::AccountSyncStatusStore::load();
  ASSERT_FALSE(store.load_error) << *store.load_error;
  ASSERT_NE(store.get("z"), nullptr);
  EXPECT_EQ(store.get("z")->health, accounts::status::AccountSyncHealth::needs_authentication);
  EXPECT_EQ(store.get("z")->last_attempt_unix, 100);
  EXPECT_FALSE(store.get("z")->last_success_unix);
  EXPECT_EQ(store.get("a")->last_success_unix, 6);

  EXPECT_TRUE(store.remove("a"));
  EXPECT_FALSE(store.remove("a"));
  ASSERT_TRUE(store.save());
  // The last success that was absent on load is written as null, and the removed "a" is gone from
  // the file.
  EXPECT_EQ(kavo_test::read_file(path),
            R"({"statuses":{"z":{"health":"needs_authentication","last_attempt_unix":100,)"
            R"("last_success_unix":null,"message":"token expired"}}})");
}

// As with the accounts, a single bad status makes the whole file unreadable and blocks the save.
TEST(AccountSyncStatusStore, AnUnknownOrMissingHealthOrDeepNestingMakesTheFileUnreadable) {
  const std::string deep = R"({"statuses": {"a": {"health": "never", "message": )" + std::string(100000, '[') +
                           std::string(100000, ']') + "}}}";
  for (const auto* text : {R"({"statuses": {"a": {"health": "fine"}}})", R"({"statuses": {"a": {}}})", deep.c_str()}) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_file(accounts::sync_status_path_in(sandbox.config / "kavo"), text);
    logging::Capture capture;
    auto store = accounts::status::AccountSyncStatusStore::load();
    EXPECT_TRUE(store.load_error) << text;
    EXPECT_FALSE(store.save()) << text;
  }
}

} // namespace
