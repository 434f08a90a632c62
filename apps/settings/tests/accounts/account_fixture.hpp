#pragma once
// A configuration root holding two accounts, their sync statuses and a vault
// with one credential, and a way to take all three stores as they lie on
// disk, so tests can say "byte-identical to before".

#include <accounts/accounts_store.hpp>
#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace settings::testing {

struct StoreFiles {
  std::optional<std::string> store;
  std::optional<std::string> statuses;
  std::optional<std::string> vault;
  friend bool operator==(const StoreFiles&, const StoreFiles&) = default;
};

inline std::optional<std::string> file_or_none(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) {
    return std::nullopt;
  }
  return kavo_test::read_file(path);
}

// The fixture's mail account.
inline constexpr std::string_view ada = "ada@example.org";

// A device fault that fails with `error` after `after` writes went through.
inline std::string counted(std::string_view error, int after) {
  return R"({"error": ")" + std::string(error) + R"(", "after": )" + std::to_string(after) + "}";
}

class AccountFixture {
public:
  AccountFixture() {
    accounts::AccountStore store;
    accounts::Account mail{"ada@example.org", "email", "Ada", nullptr, true, 0, std::nullopt};
    accounts::Account files{"files-1", "webdav", "Team files", nullptr, true, 2, std::nullopt};
    store.accounts = {mail, files};
    EXPECT_TRUE(store.save());
    accounts::status::AccountSyncStatusStore statuses;
    statuses.statuses["ada@example.org"] = {accounts::status::AccountSyncHealth::healthy, 10, 10, std::nullopt};
    statuses.statuses["files-1"] = {accounts::status::AccountSyncHealth::offline, 20, std::nullopt, "no route"};
    EXPECT_TRUE(statuses.save());
    auto vault = accounts::vault::SecretVault::open();
    vault.put("ada@example.org", {secrets::SecretText("s3cret"), {{"kind", "password"}}});
    EXPECT_TRUE(vault.try_save());
  }

  std::filesystem::path root() const { return sandbox.config / "kavo"; }
  std::filesystem::path journal() const { return root() / "accounts" / "mutation-journal.json"; }
  std::filesystem::path vault() const { return accounts::vault::vault_path_in(root()); }

  StoreFiles files() const {
    return {file_or_none(accounts::account_store_path_in(root())),
            file_or_none(accounts::sync_status_path_in(root())),
            file_or_none(vault())};
  }

  void device(const std::string& document) const { kavo_test::write_device(sandbox, document); }

  kavo_test::XdgSandbox sandbox;
};

} // namespace settings::testing
