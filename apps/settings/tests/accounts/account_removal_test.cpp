/*
 * Checks that removing an account takes effect in the vault, the store and the sync statuses
 * together or not at all. The removal writes a journal, then changes the vault, the store and the
 * statuses in that order. A failed step undoes the earlier ones in reverse, and the journal stays
 * only when an undo fails, so that a later recovery can finish the work. Faults are injected
 * through the fixture's device document, and a forked child stands for a process that ends midway.
 */
#include "accounts/account_removal.hpp"

#include "account_fixture.hpp"

#include <kavo_test/file_mode.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace settings {
namespace {

using testing::AccountFixture;
using testing::ada;
using testing::counted;

// What the vault holds, decrypted: id → secret.
std::map<std::string, std::string> vault_secrets() {
  std::map<std::string, std::string> out;
  auto vault = accounts::vault::SecretVault::open();
  // Asks for the ids these tests use, so a credential under another id would not show up in the
  // result.
  for (const auto* id : {"ada@example.org", "files-1", "gone@example.org"}) {
    if (const auto* record = vault.get(id)) {
      out[id] = std::string(record->secret.view());
    }
  }
  return out;
}

TEST(RemoveAccount, RemovesTheCredentialTheRecordAndTheSyncStatus) {
  AccountFixture fixture;
  ASSERT_TRUE(remove_account(AccountKind::mail, ada));
  EXPECT_EQ(accounts::AccountStore::load().get(ada), nullptr);
  EXPECT_NE(accounts::AccountStore::load().get("files-1"), nullptr);
  EXPECT_EQ(accounts::status::AccountSyncStatusStore::load().get(ada), nullptr);
  // The fixture stores one credential, that of the removed account, so nothing may be left.
  EXPECT_TRUE(vault_secrets().empty());
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

TEST(RemoveAccount, AFailedStepIsUndoneAndTheJournalStaysOnlyWhenAnUndoFailed) {
  struct Case {
    std::string name;
    std::string faults;
    std::string message;
    bool journal_kept;
  };
  // A fault with a count of 1 lets the removal's own save through and fails the next one, which is
  // the undo. In the third case the vault is saved without the credential, the store save fails,
  // and the second vault save, meant to put the credential back, fails as well. In the last case
  // "disk full" comes before "vault gone": the store is undone first, and the vault's undo is
  // still tried after that failure.
  const std::vector<Case> cases = {
      {"vault save", R"("accounts.vault.save": "vault gone")", "could not remove saved credential: vault gone", false},
      {"store save", R"("accounts.store.save": "disk full")", "could not remove account metadata: disk full", false},
      {"store save, vault restoration fails",
       R"("accounts.store.save": "disk full", "accounts.vault.save": )" + counted("vault gone", 1),
       "could not remove account metadata: disk full; rollback also failed: vault gone",
       true},
      {"status save",
       R"("accounts.status.save": "status gone")",
       "could not remove account sync status: status gone",
       false},
      {"status save, store undo fails",
       R"("accounts.status.save": "status gone", "accounts.store.save": )" + counted("disk full", 1),
       "could not remove account sync status: status gone; rollback also failed: disk full",
       true},
      {"status save, vault restoration fails",
       R"("accounts.status.save": "status gone", "accounts.vault.save": )" + counted("vault gone", 1),
       "could not remove account sync status: status gone; rollback also failed: vault gone",
       true},
      {"status save, both undos fail",
       R"("accounts.status.save": "status gone", "accounts.store.save": )" + counted("disk full", 1) +
           R"(, "accounts.vault.save": )" + counted("vault gone", 1),
       "could not remove account sync status: status gone; rollback also failed: disk full; vault gone",
       true},
  };
  for (const auto& c : cases) {
    AccountFixture fixture;
    const auto before = fixture.files();
    const auto secrets_before = vault_secrets();
    // Set after the fixture is built and its files are noted, because the fixture saves the same
    // three stores itself.
    fixture.device(R"({"faults": {)" + c.faults + "}}");

    auto removed = remove_account(AccountKind::mail, ada);
    ASSERT_FALSE(removed) << c.name;
    EXPECT_EQ(removed.error(), c.message) << c.name;
    EXPECT_EQ(std::filesystem::exists(fixture.journal()), c.journal_kept) << c.name;

    // Lifts the faults, so that recovery can save the stores.
    fixture.device("{}");
    if (c.journal_kept) {
      // Recovery writes back the vault's recorded bytes rather than encrypting again, so here the
      // files can be compared byte for byte.
      ASSERT_TRUE(recover_account_mutation()) << c.name;
      EXPECT_EQ(fixture.files(), before) << c.name;
    } else {
      // The vault may have been written again under a fresh nonce: its
      // records are what they were.
      EXPECT_EQ(fixture.files().store, before.store) << c.name;
      EXPECT_EQ(fixture.files().statuses, before.statuses) << c.name;
      EXPECT_EQ(vault_secrets(), secrets_before) << c.name;
    }
  }
}

// The credential is the first thing to go, so a vault that cannot be read stops the removal while
// the account and its status are still in place.
TEST(RemoveAccount, KeepsTheAccountWhenTheVaultCannotBeRead) {
  AccountFixture fixture;
  kavo_test::write_file(fixture.vault(), "not a vault");
  const auto before = fixture.files();
  auto removed = remove_account(AccountKind::mail, ada);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "could not remove saved credential: the vault file is not a vault");
  EXPECT_EQ(fixture.files(), before);
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

TEST(RemoveAccount, RefusesAnAccountWhoseKindChangedBeforeWritingAnything) {
  AccountFixture fixture;
  const auto before = fixture.files();
  // The account is stored as webdav but named here as caldav. The kind is compared before the
  // journal or a store is written, so a caller with an outdated view cannot remove a different
  // kind of account.
  EXPECT_EQ(remove_account(AccountKind::caldav, "files-1").error(), account_type_changed_message);
  EXPECT_EQ(fixture.files(), before);
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

TEST(RemoveAccount, ClearsWhatRemainsOfAnIdTheStoreNoLongerHolds) {
  AccountFixture fixture;
  // Leaves a credential and a status under an id that has no account, as the start for the cleanup
  // below.
  accounts::vault::SecretRecord leftover{secrets::SecretText("old"), nlohmann::ordered_json::object()};
  ASSERT_TRUE(write_account_secret("gone@example.org", &leftover));
  auto statuses = accounts::status::AccountSyncStatusStore::load();
  statuses.statuses["gone@example.org"] = {};
  ASSERT_TRUE(statuses.save());
  const auto store_before = fixture.files().store;

  // With no account under this id there is no kind to compare, so the kind passed does not matter.
  // The other account's credential must survive, and the store file must stay as it was.
  ASSERT_TRUE(remove_account(AccountKind::nextcloud, "gone@example.org"));
  EXPECT_EQ(vault_secrets(), (std::map<std::string, std::string>{{std::string(ada), "s3cret"}}));
  EXPECT_EQ(accounts::status::AccountSyncStatusStore::load().get("gone@example.org"), nullptr);
  EXPECT_EQ(fixture.files().store, store_before);
}

TEST(RemoveAccount, AnAccountWithoutACredentialLeavesTheVaultUnwritten) {
  AccountFixture fixture;
  const auto vault_before = fixture.files().vault;
  // Would make a save of the vault fail the removal, so its success shows that no save was tried
  // for an account without a credential.
  fixture.device(R"({"faults": {"accounts.vault.save": "must not be saved"}})");
  ASSERT_TRUE(remove_account(AccountKind::webdav, "files-1"));
  EXPECT_EQ(fixture.files().vault, vault_before);
  EXPECT_EQ(accounts::AccountStore::load().get("files-1"), nullptr);
}

// A process that ends abruptly right after one of the removal's writes leaves
// the journal; a fresh process puts every file back as it was.
TEST(RemoveAccount, ARemovalInterruptedAfterAnyWriteIsRolledBackByTheNextProcess) {
  for (const auto write : {RemovalWrite::vault, RemovalWrite::store, RemovalWrite::status}) {
    AccountFixture fixture;
    const auto before = fixture.files();
    // The child works on the same directory as the parent, so what it wrote before ending is what
    // the parent finds.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)remove_account_observed(AccountKind::mail, ada, [write](RemovalWrite done) {
        // Ends the child at the chosen write without returning into the removal, so neither an
        // undo nor the journal's cleanup runs. `_exit` also skips destructors, so the child's copy
        // of the fixture does not clean up the directory the parent still needs. Status 3 means
        // that the removal returned without reaching that write.
        if (done == write) {
          ::_exit(0);
        }
      });
      ::_exit(3);
    }
    int status = 0;
    // The files may be looked at only after the child has ended; before that it could still be
    // writing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not stop at write " << static_cast<int>(write);
    // Even a stop after the first write must have changed something, or the recovery below would
    // prove nothing.
    ASSERT_NE(fixture.files(), before);
    EXPECT_EQ(kavo_test::mode_of(fixture.journal()), 0600);

    ASSERT_TRUE(recover_account_mutation());
    EXPECT_EQ(fixture.files(), before) << static_cast<int>(write);
    EXPECT_EQ(kavo_test::mode_of(fixture.vault()), 0600);
    EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
    // A second recovery has no journal to act on and must leave the files alone.
    ASSERT_TRUE(recover_account_mutation());
    EXPECT_EQ(fixture.files(), before);
  }
}

} // namespace
} // namespace settings
