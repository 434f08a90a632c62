/*
 * Checks where identities are kept on disk, how the first one is seeded there, and that
 * certificates and revocations stop verifying once a signed field changes. The tests point
 * XDG_DATA_HOME at a temporary folder and unset the root variable before the first lookup, because
 * identity_dir_from_env creates files as well as returning a path. Later lookups then show how a
 * set or an empty root variable changes the result.
 */
#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <runtime_identity/unix.hpp>

#include <gtest/gtest.h>

namespace {

namespace unix_identity = runtime_identity::unix;
using kavo_test::ScopedEnv;
using kavo_test::TempDir;

// Repeats one byte 32 times, so a test gets the same key on each run without a random source.
std::array<std::uint8_t, 32> seed_of(std::uint8_t value) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(value);
  return seed;
}

TEST(IdentityStore, TheDefaultIdentityIsSeededOnlyUnderTheDataFolder) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  // Unset rather than left alone: a value inherited from the surrounding environment would move
  // the root and skip the seeding.
  ScopedEnv root(unix_identity::identity_root_variable, std::nullopt);

  auto identities = unix_identity::identity_dir_from_env();
  ASSERT_TRUE(identities) << identities.error();
  EXPECT_EQ(*identities, dir.path() / "kavo" / "identities");
  // The lookup above has already seeded the folder, so one active identity is listed without any
  // add_identity call.
  auto listed = unix_identity::list_identities(*identities);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_TRUE(listed->front().active);
  EXPECT_EQ(kavo_test::mode_of(*identities / "index.json"), 0600U);

  auto device = kavo_user_identity::persist::read_device_key(dir.path() / "kavo" / "device-private" / "keypair.bin");
  ASSERT_TRUE(device) << device.error();
  auto signer = unix_identity::load_from_path(*unix_identity::resolve_active_identity(*identities));
  ASSERT_TRUE(signer) << signer.error();
  // Ties the key file to the index: the key loaded from the active identity's file must be the one
  // the index lists.
  EXPECT_EQ(signer->public_key(), listed->front().key_bytes);

  ScopedEnv set_root(unix_identity::identity_root_variable, (dir.path() / "other").string());
  auto other = unix_identity::identity_dir_from_env();
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, dir.path() / "other" / "identities");
  // With the variable set, the path is the root plus "identities", without the "kavo" level, and
  // looking it up creates nothing.
  EXPECT_FALSE(std::filesystem::exists(*other));

  ScopedEnv empty_root(unix_identity::identity_root_variable, "");
  EXPECT_EQ(unix_identity::identity_dir_from_env(), identities) << "an empty variable names no folder";
}

TEST(IdentityStore, TheFilesTheSeedingWritesAreKnownBeforeItRuns) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  ScopedEnv root(unix_identity::identity_root_variable, std::nullopt);
  // Asked before identity_dir_from_env, which is the call that writes the files; the first loop
  // shows that asking alone writes none.
  const auto files = unix_identity::default_identity_files();
  const auto kavo = dir.path() / "kavo";
  // Vectors compare in order, so the device key coming first and the index last is part of the
  // check.
  EXPECT_EQ(files,
            (std::vector<std::filesystem::path>{kavo / "device-private" / "keypair.bin",
                                                kavo / "identities" / "fleets" / "personal.json",
                                                kavo / "identities" / "personal.key",
                                                kavo / "identities" / "index.json"}));
  for (const auto& file : files) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
  ASSERT_TRUE(unix_identity::identity_dir_from_env());
  for (const auto& file : files) {
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }

  ScopedEnv set_root(unix_identity::identity_root_variable, (dir.path() / "other").string());
  EXPECT_TRUE(unix_identity::default_identity_files().empty()) << "a folder named by the variable is never seeded";
}

TEST(IdentityStore, CertificatesAndRevocationsVerifyOnlyAsSigned) {
  const auto user = seed_of(7);
  auto device = unix_identity::load_from_path("/nonexistent");
  EXPECT_FALSE(device);
  auto cert = kavo_user_identity::cert::issue_device_cert(user, {}, "Laptop", {}, 5, std::nullopt);
  ASSERT_TRUE(cert);
  EXPECT_TRUE(kavo_user_identity::cert::verify_device_cert(*cert));
  // The label is among the signed contents, so altering it after issue must invalidate the
  // certificate.
  cert->device_label = "Laptop 2";
  EXPECT_EQ(kavo_user_identity::cert::verify_device_cert(*cert).error(), "device certificate signature is invalid");

  TempDir dir;
  auto entry = unix_identity::add_identity(dir.path(), "me", "Me", user, true);
  ASSERT_TRUE(entry);
  auto signer = unix_identity::load_from_path(dir.path() / "me.key");
  ASSERT_TRUE(signer);
  kavo_user_identity::RevocationEntry revocation{
      entry->key_bytes, {}, 9, kavo_user_identity::RevocationReason::Lost, {}};
  // The digest is taken while the signature field is still empty, and the result then fills that
  // field. Any other member has to be final before this line.
  revocation.signature = *signer->sign(*kavo_user_identity::revocation::revocation_signing_digest(revocation));
  EXPECT_TRUE(kavo_user_identity::revocation::verify_revocation_entry(revocation));
  revocation.reason = kavo_user_identity::RevocationReason::Stolen;
  EXPECT_FALSE(kavo_user_identity::revocation::verify_revocation_entry(revocation));
}

} // namespace
