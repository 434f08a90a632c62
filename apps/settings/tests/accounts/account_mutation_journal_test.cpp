/*
 * Checks how a change to accounts is made undoable through a journal on disk. Beginning a change
 * records the store, the statuses and the vault's bytes. The stores are then changed, and
 * finishing removes the journal, which commits the change. Recovery goes the other way: it writes
 * the recorded state back and then removes the journal. The tests share no state, since a test or
 * table case makes its own sandbox or fixture, and they compare whole files to show that a
 * rollback is exact.
 */
#include "accounts/account_mutation_journal.hpp"

#include "account_fixture.hpp"

#include <atomic_file/atomic_file.hpp>
#include <kavo_test/file_mode.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using testing::AccountFixture;

// Reads from disk at the time of the call, so what is passed to begin_account_mutation is the
// state just before the change.
accounts::AccountStore loaded_store() {
  return accounts::AccountStore::load();
}
accounts::status::AccountSyncStatusStore loaded_statuses() {
  return accounts::status::AccountSyncStatusStore::load();
}

// Changes all three stores the way a change of an account would.
void change_everything() {
  auto store = loaded_store();
  store.remove("ada@example.org");
  ASSERT_TRUE(store.save());
  auto statuses = loaded_statuses();
  statuses.remove("ada@example.org");
  ASSERT_TRUE(statuses.save());
  ASSERT_TRUE(write_account_secret("ada@example.org", nullptr));
}

// The normal start of the program: with no journal, recovering and clearing both succeed, and
// neither creates even the configuration folder.
TEST(RecoverAccountMutation, WithoutAJournalSucceedsAndWritesNothing) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_TRUE(recover_account_mutation());
  EXPECT_TRUE(clear_account_mutation());
  EXPECT_FALSE(std::filesystem::exists(sandbox.config));
}

TEST(RecoverAccountMutation, PutsBackWhatTheJournalRecordedThenRemovesIt) {
  AccountFixture fixture;
  const auto before = fixture.files();
  // The journal has to be written before the first change. The caller hands over the store and the
  // statuses, but the vault is read from disk inside the call, so a later begin would record a
  // vault that had already changed.
  ASSERT_TRUE(begin_account_mutation(loaded_store(), loaded_statuses()));
  EXPECT_EQ(kavo_test::mode_of(fixture.journal()), 0600);
  change_everything();
  ASSERT_NE(fixture.files(), before);

  ASSERT_TRUE(recover_account_mutation());
  EXPECT_EQ(fixture.files(), before);
  EXPECT_EQ(kavo_test::mode_of(fixture.vault()), 0600);
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
  // Recovering twice is harmless: the second call finds no journal, succeeds and leaves the
  // restored files as they are.
  ASSERT_TRUE(recover_account_mutation());
  EXPECT_EQ(fixture.files(), before);
}

TEST(RecoverAccountMutation, RestoresTheVaultAsTheJournalRecordsIt) {
  struct Case {
    std::string name;
    std::string vault_member;
    bool vault_there_before;
    // No value means that there must be no vault file, while an empty string means a file of zero
    // bytes; the two are different outcomes.
    std::optional<std::string> restored;
  };
  // The vault is recorded as an array of byte values. In the last case 75, 0 and 255 become K, NUL
  // and 0xff, and the expected string is given its length of 3 because it would otherwise end at
  // the NUL.
  const std::vector<Case> cases = {
      {"null removes the vault", R"(,"previous_vault_ciphertext":null)", true, std::nullopt},
      {"a missing key removes the vault", "", true, std::nullopt},
      {"null with the vault already gone", R"(,"previous_vault_ciphertext":null)", false, std::nullopt},
      {"an empty array restores an empty file", R"(,"previous_vault_ciphertext":[])", true, ""},
      {"bytes are written as they are", R"(,"previous_vault_ciphertext":[75,0,255])", false, std::string("K\0\xff", 3)},
  };
  for (const auto& c : cases) {
    AccountFixture fixture;
    if (!c.vault_there_before) {
      std::filesystem::remove(fixture.vault());
    }
    // Written by hand rather than by begin_account_mutation, so that the vault member can be left
    // out altogether.
    kavo_test::write_file(fixture.journal(),
                          R"({"previous_store":{"accounts":[]},"previous_statuses":{})" + c.vault_member + "}");
    ASSERT_TRUE(recover_account_mutation()) << c.name;
    EXPECT_EQ(testing::file_or_none(fixture.vault()), c.restored) << c.name;
    if (c.restored) {
      EXPECT_EQ(kavo_test::mode_of(fixture.vault()), 0600) << c.name;
    }
    // The journal records an empty account list, so the fixture's two accounts must be gone: the
    // store is replaced by the recorded one, not merged with it.
    EXPECT_EQ(loaded_store().accounts.size(), 0U) << c.name;
    EXPECT_FALSE(std::filesystem::exists(fixture.journal())) << c.name;
  }
}

TEST(RecoverAccountMutation, AJournalThatDoesNotDecodeBlocksEveryChangeAndStays) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The column tells where reading stopped. In the second case it is 24, the closing brace, since
  // only there is it certain that the field is absent; in the last it is 76, the final digit of
  // 256. A journal may also be an array of its fields in order, so `[{}]` is refused for its
  // length and not for its type.
  const std::vector<Case> cases = {
      {"{not json", "account transaction intent is invalid: key must be a string at line 1 column 2"},
      {R"({"previous_statuses":{}})",
       "account transaction intent is invalid: missing field `previous_store` at line 1 column 24"},
      {R"([{}])",
       "account transaction intent is invalid: invalid length 1, expected struct AccountMutationJournal with 3 "
       "elements at line 1 column 4"},
      {R"({"previous_store":{},"previous_statuses":{},"previous_vault_ciphertext":[256]})",
       "account transaction intent is invalid: invalid value: integer `256`, expected u8 at line 1 column 76"},
  };
  for (const auto& c : cases) {
    AccountFixture fixture;
    const auto before = fixture.files();
    kavo_test::write_file(fixture.journal(), c.text);
    auto recovered = recover_account_mutation();
    ASSERT_FALSE(recovered) << c.text;
    EXPECT_EQ(recovered.error(), c.error) << c.text;
    // Beginning a change meets the same unreadable journal and returns the same error. If it wrote
    // a new journal instead, the record of the earlier change would be lost.
    auto begun = begin_account_mutation(loaded_store(), loaded_statuses());
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(), recovered.error());
    EXPECT_EQ(kavo_test::read_file(fixture.journal()), c.text);
    EXPECT_EQ(fixture.files(), before);
  }
}

TEST(RecoverAccountMutation, StopsAtTheFirstStoreItCannotPutBackAndKeepsTheJournal) {
  AccountFixture fixture;
  ASSERT_TRUE(begin_account_mutation(loaded_store(), loaded_statuses()));
  change_everything();
  const auto changed = fixture.files();
  const auto journal = kavo_test::read_file(fixture.journal());
  // The fault makes the save of the account store fail. As the files then equal the changed ones,
  // neither the statuses nor the vault was put back after that failure, and the kept journal lets
  // a later recovery start again from the beginning.
  fixture.device(R"({"faults": {"accounts.store.save": "disk full"}})");
  EXPECT_EQ(recover_account_mutation().error(), "could not recover account metadata: disk full");
  EXPECT_EQ(fixture.files(), changed);
  EXPECT_EQ(kavo_test::read_file(fixture.journal()), journal);
}

TEST(BeginAccountMutation, RecordsNoVaultOnlyWhenThereIsNone) {
  AccountFixture fixture;
  std::filesystem::remove(fixture.vault());
  ASSERT_TRUE(begin_account_mutation(loaded_store(), loaded_statuses()));
  auto journal = read_account_mutation_journal(kavo_test::read_file(fixture.journal()));
  ASSERT_TRUE(journal);
  EXPECT_FALSE(journal->previous_vault_ciphertext);
  EXPECT_EQ(journal->previous_store, loaded_store());
  // Removes the first journal, so that its absence at the end of the test shows that the refused
  // begin wrote none.
  ASSERT_TRUE(clear_account_mutation());

  // Makes the vault's path a folder: something is there, but it cannot be read. Recording that as
  // "no vault" would make a later recovery remove what is there, so the change is refused.
  std::filesystem::create_directories(fixture.vault() / "inside");
  auto refused = begin_account_mutation(loaded_store(), loaded_statuses());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "could not read credential vault: could not read " + fixture.vault().string() +
                ": it is a folder, not a file");
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

// Loading a broken store still returns a value, and it is begin_account_mutation that turns the
// failed read into an error. Otherwise the journal would record contents that were not those on
// disk.
TEST(BeginAccountMutation, RefusesAStoreThatCouldNotBeRead) {
  AccountFixture fixture;
  kavo_test::write_file(accounts::account_store_path_in(fixture.root()), "{broken");
  auto begun = begin_account_mutation(loaded_store(), loaded_statuses());
  ASSERT_FALSE(begun);
  EXPECT_TRUE(begun.error().starts_with("could not read account metadata: ")) << begun.error();
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));
}

TEST(FinishAccountMutation, RollsBackWhenTheJournalCannotBeRemoved) {
  AccountFixture fixture;
  const auto before = fixture.files();
  ASSERT_TRUE(begin_account_mutation(loaded_store(), loaded_statuses()));
  change_everything();
  EXPECT_TRUE(finish_account_mutation("account removal"));
  EXPECT_FALSE(std::filesystem::exists(fixture.journal()));

  // A folder in the journal's place cannot be unlinked, nor read back.
  std::filesystem::create_directories(fixture.journal() / "inside");
  // Clearing the journal fails, and so does the recovery tried next, so the message carries both
  // reasons in that order.
  auto finished = finish_account_mutation("account removal");
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(),
            "could not complete account removal: could not clear account transaction intent: Is a directory; "
            "recovery also failed: could not read account transaction intent: could not read " +
                fixture.journal().string() + ": it is a folder, not a file");
}

// The change is committed once the journal's removal is flushed with its
// folder: when that flush fails, the journal is put back and the change
// rolled back, now or, when the folder still cannot be flushed, at the next
// start.
TEST(FinishAccountMutation, RollsBackWhenTheJournalsRemovalCannotBeFlushed) {
  struct Case {
    std::string name;
    // How many flushes of the journal's folder fail in a row before they work again.
    int failing_flushes;
    bool journal_stays;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a flush that fails once", 1, false, "; changes were rolled back"},
      {"a folder that cannot be flushed",
       1000,
       true,
       "; recovery also failed: could not clear account transaction intent: could not flush the folder of {}: "
       "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccountFixture fixture;
    const auto before = fixture.files();
    ASSERT_TRUE(begin_account_mutation(loaded_store(), loaded_statuses()));
    change_everything();
    // Counts down only for the journal's path, because the comparison comes first in the
    // condition. With 1, the flush after the removal fails and those during the rollback succeed;
    // with 1000, the rollback's own removal of the journal fails too.
    int failing = c.failing_flushes;
    atomic_file::set_folder_flush_error(
        [&](const std::filesystem::path& path) { return path == fixture.journal() && failing-- > 0 ? EIO : 0; });
    auto finished = finish_account_mutation("account removal");
    // Taken away before the assertions, since a failed ASSERT leaves the test while the hook still
    // refers to local variables.
    atomic_file::set_folder_flush_error(nullptr);

    ASSERT_FALSE(finished);
    const std::string flush_failed = "could not clear account transaction intent: could not flush the folder of " +
                                     fixture.journal().string() + ": Input/output error";
    std::string after = c.after;
    // The table is built before the fixture exists, so `{}` stands for the journal's path until it
    // is known here.
    if (auto at = after.find("{}"); at != std::string::npos) {
      after.replace(at, 2, fixture.journal().string());
    }
    EXPECT_EQ(finished.error(), "could not complete account removal: " + flush_failed + after);
    // Holds in both cases: even when the journal stays, the stores have been put back already, and
    // another recovery would write the same contents again.
    EXPECT_EQ(fixture.files(), before) << "the change is not kept";
    EXPECT_EQ(std::filesystem::exists(fixture.journal()), c.journal_stays);
  }
}

TEST(AppendRollbackError, AddsOnlyAFailedRollback) {
  EXPECT_EQ(append_rollback_error("could not remove", {}), "could not remove");
  EXPECT_EQ(append_rollback_error("could not remove", std::unexpected(std::string("vault gone"))),
            "could not remove; rollback also failed: vault gone");
}

// With both variables unset there is no configuration root, and the three calls report the same
// error.
TEST(RecoverAccountMutation, NeedsAConfigurationRoot) {
  kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(recover_account_mutation().error(), "no config dir");
  EXPECT_EQ(begin_account_mutation({}, {}).error(), "no config dir");
  EXPECT_EQ(clear_account_mutation().error(), "no config dir");
}

} // namespace
} // namespace settings
