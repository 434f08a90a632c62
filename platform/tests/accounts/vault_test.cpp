/*
 * Runs the secret vault inside a throwaway config folder and checks what reaches the disk as well
 * as what the object answers. A test opens a vault, puts records in and saves, then reads the raw
 * file or opens a second vault, so the two objects share nothing but what was saved. The sandbox
 * has to exist before the vault is opened, because the vault's paths lie under its config folder.
 * A load problem is kept in the opened object and makes a later save fail.
 */
#include <accounts/vault.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace {

using accounts::vault::SecretRecord;
using accounts::vault::SecretVault;

std::filesystem::path root_of(const kavo_test::XdgSandbox& sandbox) {
  return sandbox.config / "kavo";
}

SecretRecord record(std::string_view secret, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
  return SecretRecord{secrets::SecretText(secret), std::move(fields)};
}

TEST(SecretVault, KeepsRecordsEncryptedOwnerOnlyAndReadsThemBack) {
  kavo_test::XdgSandbox sandbox;
  auto vault = SecretVault::open();
  EXPECT_FALSE(vault.load_error());
  EXPECT_EQ(vault.get("ada"), nullptr);
  vault.put("ada", record("correct horse battery staple", {{"kind", "password"}}));
  vault.put("bob", record("hunter2"));
  ASSERT_TRUE(vault.try_save());

  const auto path = accounts::vault::vault_path_in(root_of(sandbox));
  const auto bytes = kavo_test::read_file(path);
  // A vault that wrote its secrets as plain text would still pass the read-back below; this search
  // of the raw bytes is what notices it.
  EXPECT_EQ(bytes.find("correct horse"), std::string::npos);
  EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
  EXPECT_EQ(kavo_test::mode_of(path), 0600);
  EXPECT_EQ(kavo_test::mode_of(accounts::vault::vault_key_path_in(root_of(sandbox))), 0600);

  auto reopened = SecretVault::open();
  ASSERT_NE(reopened.get("ada"), nullptr);
  EXPECT_EQ(reopened.get("ada")->secret.view(), "correct horse battery staple");
  EXPECT_EQ(reopened.get("ada")->fields, (nlohmann::ordered_json{{"kind", "password"}}));
  auto removed = reopened.remove("bob");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->secret.view(), "hunter2");
  // The first removal handed the record back; a repeated one finds nothing and gives an empty
  // result.
  EXPECT_FALSE(reopened.remove("bob"));
  ASSERT_TRUE(reopened.try_save());
  // A fresh nonce each save: the same records never give the same bytes.
  const auto once = kavo_test::read_file(path);
  ASSERT_TRUE(reopened.try_save());
  EXPECT_NE(kavo_test::read_file(path), once);
  EXPECT_EQ(SecretVault::open().get("bob"), nullptr);
  EXPECT_NE(SecretVault::open().get("ada"), nullptr);
}

TEST(SecretVault, AVaultThatCannotBeReadIsNeverSavedOver) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& root)> damage;
  };
  const std::vector<Case> cases = {
      {"garbage in the file",
       [](const auto& root) { kavo_test::write_file(accounts::vault::vault_path_in(root), "not a vault at all"); }},
      {"a flipped byte",
       [](const auto& root) {
         auto path = accounts::vault::vault_path_in(root);
         auto bytes = kavo_test::read_file(path);
         // Flips the lowest bit of the middle byte. The length stays the same, so only a check of
         // the contents can notice it.
         bytes[bytes.size() / 2] ^= 1;
         kavo_test::write_file(path, bytes);
       }},
      {"the key gone", [](const auto& root) { std::filesystem::remove(accounts::vault::vault_key_path_in(root)); }},
      {"a folder in its place",
       [](const auto& root) {
         auto path = accounts::vault::vault_path_in(root);
         std::filesystem::remove(path);
         std::filesystem::create_directories(path / "inside");
       }},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    auto vault = SecretVault::open();
    vault.put("ada", record("s3cret"));
    ASSERT_TRUE(vault.try_save());
    c.damage(root_of(sandbox));
    const auto path = accounts::vault::vault_path_in(root_of(sandbox));
    // A folder has no bytes to compare, so for that case `before` stays empty and only the kind of
    // the path is checked.
    const bool folder = std::filesystem::is_directory(path);
    const auto before = folder ? std::string() : kavo_test::read_file(path);

    auto damaged = SecretVault::open();
    EXPECT_TRUE(damaged.load_error()) << c.name;
    EXPECT_EQ(damaged.get("ada"), nullptr) << c.name;
    // The record is accepted in memory. If the save went through, a file holding only bob would
    // replace the one that held ada.
    damaged.put("bob", record("other"));
    auto saved = damaged.try_save();
    ASSERT_FALSE(saved) << c.name;
    EXPECT_NE(saved.error().find("could not be read"), std::string::npos) << saved.error();
    EXPECT_EQ(std::filesystem::is_directory(path), folder) << c.name;
    if (!folder) {
      EXPECT_EQ(kavo_test::read_file(path), before) << c.name;
    }
  }
}

TEST(SecretVault, SaysWhetherItWorksOnTheLocalKeyAndFailsWhereTheDeviceSaysSo) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_TRUE(SecretVault::open().uses_local_key());
  kavo_test::write_device(sandbox, R"({"secret_service": {"present": true}})");
  EXPECT_FALSE(SecretVault::open().uses_local_key());

  kavo_test::XdgSandbox failing;
  kavo_test::write_device(failing, R"({"faults": {"accounts.vault.save": "the disk is full"}})");
  auto vault = SecretVault::open();
  vault.put("ada", record("s3cret"));
  EXPECT_EQ(vault.try_save().error(), "the disk is full");
  EXPECT_FALSE(std::filesystem::exists(accounts::vault::vault_path_in(root_of(failing))));

  // With neither variable set there is no folder to build the path from. Opening still returns a
  // vault, and the save is what reports it.
  kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(SecretVault::open().try_save().error(), "no config dir");
}

} // namespace
