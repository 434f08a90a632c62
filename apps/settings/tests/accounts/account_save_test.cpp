/*
 * Runs save_account on the store, vault, statuses and journal set up by AccountFixture, and checks
 * the state on disk afterwards by reloading the store and reopening the vault. Failures are
 * injected by giving the fixture's device a faults object keyed by operation name, and are lifted
 * with an empty object. The journal ties the cases together: it stays behind when the undo of a
 * failed save fails as well, and recover_account_mutation or the next save_account then uses it to
 * bring back the earlier state.
 */
#include "accounts/account_save.hpp"

#include "account_fixture.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <map>

namespace settings {
namespace {

using testing::AccountFixture;
using testing::ada;
using testing::counted;

// Opens the vault anew on each call, so the answer reflects what had been saved by then. The
// secret is copied into a string before the local vault goes away. An id without a record gives
// nullopt.
std::optional<std::string> secret_of(std::string_view id) {
  auto vault = accounts::vault::SecretVault::open();
  const auto* record = vault.get(id);
  return record ? std::optional(std::string(record->secret.view())) : std::nullopt;
}

accounts::Account new_files_account() {
  return {"webdav-1", "webdav", "New files", {{"id", "webdav-1"}, {"label", "New files"}}, true, 0, std::nullopt};
}

TEST(SaveAccount, StoresTheAccountAndItsCredentialAndLeavesNoJournal) {
  AccountFixture fixture;
  // Taken before the save, so the comparison below shows that adding an account leaves the
  // statuses alone.
  const auto statuses_before = fixture.files().statuses;
  const secrets::SecretText credential("files-pw");
  ASSERT_TRUE(save_account(new_files_account(), &credential));
  EXPECT_EQ(*accounts::AccountStore::load().get("webdav-1"), new_files_account());
  EXPECT_EQ(secret_of("webdav-1"), "files-pw");
  EXPECT_EQ(secret_of(ada), "s3cret");
  EXPECT_EQ(fixture.files().statuses, statuses_before);
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

TEST(SaveAccount, AnEditKeepsTheVaultRecordsOtherFieldsOrTheWholeVault) {
  AccountFixture fixture;
  auto edited = *accounts::AccountStore::load().get(ada);
  edited.display_name = "Ada L";
  const auto vault_before = fixture.files().vault;
  ASSERT_TRUE(save_account(edited, nullptr));
  EXPECT_EQ(accounts::AccountStore::load().get(ada)->display_name, "Ada L");
  EXPECT_EQ(fixture.files().vault, vault_before) << "no password typed: the vault is not written";

  const secrets::SecretText credential("new-pw");
  ASSERT_TRUE(save_account(edited, &credential));
  auto vault = accounts::vault::SecretVault::open();
  ASSERT_NE(vault.get(ada), nullptr);
  EXPECT_EQ(vault.get(ada)->secret.view(), "new-pw");
  // The call above passed just a secret, yet the record's kind field must still be there.
  EXPECT_EQ(vault.get(ada)->fields, (nlohmann::ordered_json{{"kind", "password"}}));
}

TEST(SaveAccount, AFailedWriteIsUndoneAndTheJournalStaysOnlyWhenTheUndoFailed) {
  struct Case {
    std::string name;
    std::string faults;
    std::string message;
    bool journal_kept;
    bool warned;
  };
  // The vault is written before the store. In the third case counted("vault gone", 1) lets one
  // vault save through: the new secret is stored, the store save fails, and the vault save that
  // should undo the secret is the second one and fails. That leaves the journal in place, and the
  // message joins both errors.
  const std::vector<Case> cases = {
      {"vault save", R"("accounts.vault.save": "vault gone")", "could not save credential: vault gone", false, false},
      {"store save", R"("accounts.store.save": "disk full")", "could not persist account: disk full", false, true},
      {"store save, credential restoration fails",
       R"("accounts.store.save": "disk full", "accounts.vault.save": )" + counted("vault gone", 1),
       "could not persist account: disk full; credential rollback also failed: vault gone",
       true,
       false},
  };
  for (const auto& c : cases) {
    AccountFixture fixture;
    const auto before = fixture.files();
    // Set after the snapshot and before the save. The faults name save operations, so the load of
    // the account below still works.
    fixture.device(R"({"faults": {)" + c.faults + "}}");
    logging::Capture log;
    auto edited = *accounts::AccountStore::load().get(ada);
    edited.display_name = "Ada L";
    const secrets::SecretText credential("new-pw");

    auto saved = save_account(edited, &credential);
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error(), c.message) << c.name;
    EXPECT_EQ(std::filesystem::exists(fixture.journal()), c.journal_kept) << c.name;
    const auto warnings = log.with_message(account_store_save_warning);
    ASSERT_EQ(warnings.size(), c.warned ? 1U : 0U) << c.name;
    if (c.warned) {
      EXPECT_EQ(warnings[0].target, "kavo::settings");
      EXPECT_EQ(*warnings[0].field("op"), "account_store_save");
      EXPECT_EQ(*warnings[0].field("error"), "disk full");
    }

    // The faults must be lifted first, or the recovery would run into the same failing vault save.
    fixture.device("{}");
    if (c.journal_kept) {
      // The first vault save went through and its undo did not, so the new secret is still there
      // until the recovery puts the files back.
      EXPECT_EQ(secret_of(ada), "new-pw") << c.name;
      ASSERT_TRUE(recover_account_mutation()) << c.name;
      EXPECT_EQ(fixture.files(), before) << c.name;
    } else {
      EXPECT_EQ(fixture.files().store, before.store) << c.name;
      EXPECT_EQ(fixture.files().statuses, before.statuses) << c.name;
      EXPECT_EQ(secret_of(ada), "s3cret") << c.name;
    }
  }
}

TEST(SaveAccount, AnInterruptedChangeIsRolledBackBeforeTheStoreIsRead) {
  AccountFixture fixture;
  // Same double failure as in the third case above: the vault is left holding "half" and the
  // journal remains.
  fixture.device(R"({"faults": {"accounts.store.save": "disk full", "accounts.vault.save": )" +
                 counted("vault gone", 1) + "}}");
  auto renamed = *accounts::AccountStore::load().get(ada);
  renamed.display_name = "Half saved";
  const secrets::SecretText credential("half");
  ASSERT_FALSE(save_account(renamed, &credential));
  ASSERT_TRUE(std::filesystem::exists(fixture.journal()));
  fixture.device("{}");

  const secrets::SecretText files_credential("files-pw");
  // This save concerns another account, yet it must first roll back the change to ada. Without
  // that, her secret would still read "half" below.
  ASSERT_TRUE(save_account(new_files_account(), &files_credential));
  EXPECT_EQ(accounts::AccountStore::load().get(ada)->display_name, "Ada");
  EXPECT_EQ(secret_of(ada), "s3cret");
  EXPECT_EQ(secret_of("webdav-1"), "files-pw");
}

} // namespace
} // namespace settings
