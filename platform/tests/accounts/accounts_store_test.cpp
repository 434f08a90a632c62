#include <accounts/accounts_store.hpp>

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

  kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(accounts::AccountStore::load(), accounts::AccountStore{});
}

TEST(AccountStore, LoadsAccountsInStoreOrderAndFindsThemById) {
  kavo_test::XdgSandbox sandbox;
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
  EXPECT_EQ(store.get("ADA@example.org"), nullptr);
}

TEST(AccountStore, AnUnreadableFileGivesAnEmptyStoreMarkedWithTheError) {
  struct Case {
    std::string name;
    std::string text;
  };
  std::vector<Case> cases = {
      {"not JSON", "{"},
      {"an empty file", ""},
      {"an account without a type", R"({"accounts": [{"id": "a"}]})"},
      {"a tint out of range", R"({"accounts": [{"id": "a", "type_id": "email", "tint": 256}]})"},
      {"too many members in the array form", R"({"accounts": [["a", "email", "", null, true, 0, null, 1]]})"},
      {"a list that is not a list", R"({"accounts": {}})"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_file(store_file(sandbox), c.text);
    logging::Capture capture;
    auto store = accounts::AccountStore::load();
    EXPECT_TRUE(store.accounts.empty()) << c.name;
    EXPECT_TRUE(store.load_error) << c.name;
    EXPECT_EQ(capture.with_message("could not read the account store").size(), 1U) << c.name;
  }
}

} // namespace
