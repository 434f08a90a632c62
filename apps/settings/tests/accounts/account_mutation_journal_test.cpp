#include "accounts/account_mutation_journal.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(RecoverAccountMutation, WithoutAJournalSucceedsAndWritesNothing) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_TRUE(recover_account_mutation());
  EXPECT_FALSE(std::filesystem::exists(sandbox.config));
}

TEST(RecoverAccountMutation, KeepsAJournalItCannotRollBack) {
  kavo_test::XdgSandbox sandbox;
  auto path = sandbox.config / "kavo" / "accounts" / "mutation-journal.json";
  kavo_test::write_file(path, R"({"previous_store":{},"previous_statuses":{}})");
  EXPECT_EQ(account_mutation_journal_path(), path);
  EXPECT_FALSE(recover_account_mutation());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(RecoverAccountMutation, NeedsAConfigurationRoot) {
  kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(recover_account_mutation().error(), "no config dir");
}

} // namespace
} // namespace settings
