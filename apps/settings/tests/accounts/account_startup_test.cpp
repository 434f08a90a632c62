/*
 * Runs load_account_store_at_startup in a sandboxed config directory and checks how accounts from
 * two older JSON files reach the account store. Startup writes those files, gives the store and
 * marker paths, and counts store saves through the device file. The marker steers the flow: it
 * appears once an import has been saved, is absent after a start with nothing to import or with a
 * failed save, and stops later imports when present. The returned lists are checked apart from the
 * store, because they are filled even when the store could not be written.
 */
#include "accounts/account_startup.hpp"

#include <accounts/config_root.hpp>
#include <logging/log.hpp>
#include <nlohmann/json.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

// Must exist before the load is called: load_account_store_at_startup takes no path, so the
// sandbox is what directs it to the test's config directory.
struct Startup {
  kavo_test::XdgSandbox sandbox;

  std::filesystem::path marker() const { return sandbox.config / "kavo" / "accounts" / legacy_import_marker_name; }
  std::filesystem::path store() const { return accounts::account_store_path_in(sandbox.config / "kavo"); }
  void legacy_dav(const std::string& text) const {
    kavo_test::write_file(sandbox.config / "kavo" / "files" / "accounts.json", text);
  }
  void legacy_nextcloud(const std::string& text) const {
    kavo_test::write_file(sandbox.config / "kavo" / "nextcloud" / "accounts.json", text);
  }
  // How often the store was saved: a counted fault that never fails counts them.
  void count_store_saves() const {
    kavo_test::write_device(sandbox, R"({"faults": {"accounts.store.save": {"error": "x", "after": 1000}}})");
  }
  // Reads the count back from the device file, where it is kept next to the fault. Call
  // count_store_saves first: without its entry the lookup gives a JSON null, and value() throws on
  // that. A missing "calls" key means that no save was tried, hence the default of 0.
  int store_saves() const {
    auto device = nlohmann::json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
    return device["faults"]["accounts.store.save"].value("calls", 0);
  }
};

// The two entries use the two accepted forms. The first is an object with named keys; the second
// is an array by position: id, label, base URL, username, enabled, tint. So "files-2" is disabled
// and has tint 4.
constexpr std::string_view two_dav_accounts = R"({"version": 1, "accounts": [
  {"id": "files-1", "label": "Team files", "base_url": "https://dav.example.org/", "username": "ada"},
  ["files-2", "Photos", "https://photos.example.org/", "ada", false, 4]
]})";

TEST(LoadAccountStoreAtStartup, WithoutLegacyFilesWritesNothing) {
  Startup startup;
  startup.count_store_saves();
  auto lists = load_account_store_at_startup();
  EXPECT_TRUE(account_lists_empty(lists));
  EXPECT_FALSE(std::filesystem::exists(startup.marker()));
  EXPECT_EQ(startup.store_saves(), 0);
  EXPECT_FALSE(std::filesystem::exists(startup.store()));

  // A legacy file that comes later is still imported once.
  startup.legacy_dav(std::string(two_dav_accounts));
  EXPECT_EQ(load_account_store_at_startup().webdav.size(), 2U);
  EXPECT_EQ(kavo_test::read_file(startup.marker()), "imported\n");
}

TEST(LoadAccountStoreAtStartup, ImportsTheLegacyAccountsTheStoreLacksAndSavesOnce) {
  Startup startup;
  accounts::AccountStore store;
  // Shares its id with the first legacy entry, so the import must skip that entry and keep this
  // name.
  store.accounts.push_back({"files-1", "webdav", "Kept as it is", nullptr, true, 0, std::nullopt});
  ASSERT_TRUE(store.save());
  startup.legacy_dav(std::string(two_dav_accounts));
  // Set up after the test's own store.save(), which would otherwise be counted and make the total
  // 2.
  startup.count_store_saves();

  auto lists = load_account_store_at_startup();
  EXPECT_EQ(startup.store_saves(), 1);
  const auto saved = accounts::AccountStore::load();
  ASSERT_EQ(saved.accounts.size(), 2U);
  EXPECT_EQ(saved.accounts[0].display_name, "Kept as it is");
  const auto& imported = saved.accounts[1];
  EXPECT_EQ(imported.id, "files-2");
  EXPECT_EQ(imported.type_id, "webdav");
  EXPECT_EQ(imported.display_name, "Photos");
  EXPECT_FALSE(imported.enabled);
  EXPECT_EQ(imported.tint, 4);
  // The entry given by position is stored as an object with named keys. Comparing the dumped text
  // also fixes the order of the keys.
  EXPECT_EQ(imported.config.dump(),
            R"({"id":"files-2","label":"Photos","base_url":"https://photos.example.org/","username":"ada",)"
            R"("enabled":false,"tint":4})");
  // The store now holds two webdav accounts but the list has one: "files-1" was stored with a null
  // config and does not show up here.
  ASSERT_EQ(lists.webdav.size(), 1U);
  EXPECT_EQ(lists.webdav[0].id, "files-2");
  EXPECT_EQ(kavo_test::read_file(startup.marker()), "imported\n");
}

TEST(LoadAccountStoreAtStartup, AMalformedLegacyFileImportsNothingButTheOtherStillCounts) {
  // Three ways to be malformed: text that is no JSON, an object without "accounts", and an entry
  // that has nothing but an id.
  const std::vector<std::string> malformed = {"{not json", R"({"version": 1})", R"({"accounts": [{"id": "x"}]})"};
  for (const auto& text : malformed) {
    Startup startup;
    startup.legacy_dav(std::string(two_dav_accounts));
    startup.legacy_nextcloud(text);
    auto lists = load_account_store_at_startup();
    EXPECT_EQ(lists.webdav.size(), 2U) << text;
    EXPECT_TRUE(lists.nextcloud.empty()) << text;
  }
  Startup both;
  // The id "files-1" is in both files. The WebDAV account keeps it and the Nextcloud one is
  // dropped, although the Nextcloud file is written first, so the order of writing does not
  // decide.
  both.legacy_nextcloud(R"({"accounts": [{"id": "files-1", "label": "Same id", "server_url": "https://c.example.org",
                            "username": "ada"}, {"id": "cloud", "label": "Cloud", "server_url": "https://c.example.org",
                            "username": "ada", "use_mail": false}]})");
  both.legacy_dav(std::string(two_dav_accounts));
  auto lists = load_account_store_at_startup();
  ASSERT_EQ(lists.nextcloud.size(), 1U);
  EXPECT_EQ(lists.nextcloud[0].id, "cloud");
  EXPECT_FALSE(lists.nextcloud[0].use_mail);
}

TEST(LoadAccountStoreAtStartup, AFailedSaveLeavesTheImportForTheNextStart) {
  Startup startup;
  startup.legacy_dav(std::string(two_dav_accounts));
  kavo_test::write_device(startup.sandbox, R"({"faults": {"accounts.store.save": "disk full"}})");
  logging::Capture capture;
  auto lists = load_account_store_at_startup();
  // The caller still gets the imported accounts for this run, even though the store could not be
  // saved.
  EXPECT_EQ(lists.webdav.size(), 2U);
  // Without the marker the next start tries again. Writing it here would lose the legacy accounts
  // for good, as a present marker stops the import.
  EXPECT_FALSE(std::filesystem::exists(startup.marker()));
  auto warnings = capture.with_message(import_save_failed_warning);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0].target, "kavo::settings");
  EXPECT_EQ(warnings[0].module, "settings::accounts");
  EXPECT_EQ(*warnings[0].field("error"), "disk full");

  // With the fault lifted, the second start repeats the import. It ends with 2 accounts, not 4,
  // since the failed save left nothing in the store.
  kavo_test::write_device(startup.sandbox, "{}");
  load_account_store_at_startup();
  EXPECT_EQ(accounts::AccountStore::load().accounts.size(), 2U);
  EXPECT_TRUE(std::filesystem::exists(startup.marker()));
}

TEST(LoadAccountStoreAtStartup, WithTheMarkerNeitherLegacyFileIsImported) {
  Startup startup;
  kavo_test::write_file(startup.marker(), "imported\n");
  // A well-formed file, so the marker alone is the reason that nothing is imported.
  startup.legacy_dav(std::string(two_dav_accounts));
  EXPECT_TRUE(account_lists_empty(load_account_store_at_startup()));
  EXPECT_FALSE(std::filesystem::exists(startup.store()));
}

TEST(LoadAccountStoreAtStartup, LogsARecoveryItCouldNotMakeAndGoesOn) {
  Startup startup;
  // A journal that cannot be parsed makes the recovery fail, which must not keep the accounts from
  // loading.
  kavo_test::write_file(startup.sandbox.config / "kavo" / "accounts" / "mutation-journal.json", "{not json");
  startup.legacy_dav(std::string(two_dav_accounts));
  logging::Capture capture;
  load_account_store_at_startup();
  auto warnings = capture.with_message(recovery_failed_warning);
  ASSERT_EQ(warnings.size(), 1U);
  // Just the start of the message is compared, since the rest describes the particular parse
  // failure.
  EXPECT_TRUE(warnings[0].field("error")->starts_with("account transaction intent is invalid: "));
  // The marker shows that the import was still carried out after the failed recovery.
  EXPECT_EQ(kavo_test::read_file(startup.marker()), "imported\n");
}

} // namespace
} // namespace settings
