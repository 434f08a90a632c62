/*
 * Drives fleet loading and device revocation against files on disk and checks results, error texts
 * and file bytes. A test builds an IdentityFixture, edits its in-memory fleet, its JSON or the
 * identity index, writes that out and then calls settings functions. Those calls take no path, so
 * the fixture has to be in place first. The fixture's own fleet stays in memory and doesn't follow
 * the file, which lets text() serve as the expected content after record_revocation.
 */
#include "identity/device_fleet.hpp"
#include "identity/identity_files.hpp"

#include <kavo_test/file_mode.hpp>
#include <kavo_test/identity_fixture.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <functional>

namespace {

using kavo_test::IdentityFixture;
using kavo_test::read_file;
using kavo_test::test_key;
using kavo_test::test_seed;
using settings::RevocationReason;
using Json = nlohmann::ordered_json;

Json as_json(const IdentityFixture& fixture) {
  return Json::parse(fixture.text());
}

void write_json(const IdentityFixture& fixture, const Json& document) {
  kavo_test::write_file(fixture.fleet_file(), document.dump(2));
}

// A revocation of the laptop that verifies, signed by a key that is not the
// fleet's identity.
void add_foreign_revocation(IdentityFixture& fixture) {
  // The signature starts empty and is filled in once the digest has been computed and signed. Seed
  // 2 goes with the signer key test_key(2), so the signature holds and only the signer is wrong
  // for this fleet.
  kavo_user_identity::RevocationEntry entry{
      test_key(2), test_key(IdentityFixture::laptop), 5, RevocationReason::Lost, {}};
  auto digest = *kavo_user_identity::revocation::revocation_signing_digest(entry);
  entry.signature = *kavo_user_identity::ed25519::sign(test_seed(2), digest);
  fixture.fleet.revocations.push_back(entry);
  fixture.write();
}

// One way to spoil the files and the error it must cause. arrange gets a fresh fixture and writes
// the fleet file itself, since the loop reads that file right after it.
struct ErrorCase {
  const char* name;
  std::function<void(IdentityFixture&)> arrange;
  // Revoke this device key instead of only loading.
  std::optional<std::uint8_t> revoke;
  // Compared as a prefix, so a message that ends in a position, such as "got 63 at line", can
  // leave the numbers out.
  std::string expected;
};

TEST(DeviceFleet, BrokenFilesAndRefusedRevocationsLeaveTheFileAsItWas) {
  const std::vector<ErrorCase> cases = {
      {"schema version 2",
       [](auto& f) {
         auto j = as_json(f);
         j["schema_version"] = 2;
         write_json(f, j);
       },
       std::nullopt,
       "device fleet identity/schema mismatch"},
      {"another identity's id",
       [](auto& f) {
         f.fleet.identity_id = "work";
         f.write();
       },
       IdentityFixture::laptop,
       "device fleet identity/schema mismatch"},
      {"a certificate with an extra key",
       [](auto& f) {
         auto j = as_json(f);
         j["certificates"][1]["colour"] = "red";
         write_json(f, j);
       },
       std::nullopt,
       "unknown field `colour`, expected one of `user_public_key`, `device_public_key`, `device_label`, "
       "`capabilities`, `issued_at_ns`, `expires_at_ns`, `signature`"},
      {"a signature of 63 elements",
       [](auto& f) {
         auto j = as_json(f);
         j["certificates"][0]["signature"].erase(0);
         write_json(f, j);
       },
       std::nullopt,
       "expected 64-byte signature, got 63 at line"},
      {"a revocation by another identity",
       add_foreign_revocation,
       std::nullopt,
       "device fleet contains another identity"},
      {"revoking a device another identity revoked",
       add_foreign_revocation,
       IdentityFixture::laptop,
       "device fleet contains another identity"},
      {"revoking beside another identity's revocation",
       add_foreign_revocation,
       IdentityFixture::server,
       "device fleet contains another identity"},
      {"no active identity",
       [](auto& f) {
         auto entries = *runtime_identity::unix::list_identities(f.identities());
         entries[0].active = false;
         // A failed ASSERT leaves only this lambda, so the loop would still go on to the call
         // under test.
         ASSERT_TRUE(runtime_identity::unix::write_index(f.identities(), entries));
         f.write();
       },
       IdentityFixture::laptop,
       "no active identity"},
      {"revoking this device",
       [](auto& f) { f.write(); },
       IdentityFixture::this_device,
       "use another trusted device to revoke the device you are using"},
      {"a key no certificate carries", [](auto& f) { f.write(); }, std::uint8_t{99}, "device is not enrolled"},
      {"an identity id that leaves the fleet folder",
       [](auto& f) {
         auto entries = *runtime_identity::unix::list_identities(f.identities());
         entries[0].id = "../x";
         ASSERT_TRUE(runtime_identity::unix::write_index(f.identities(), entries));
         f.write();
         // Puts a fleet where "../x" plus ".json" leads from a folder directly below identities(),
         // so the refusal has to come from the id itself and not from an absent file.
         kavo_test::write_file(f.identities() / "x.json", f.text());
       },
       IdentityFixture::laptop,
       "identity id is not a valid file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityFixture fixture;
    c.arrange(fixture);
    // Taken after arrange, so the comparison at the end covers just what the call under test did.
    const auto before = read_file(fixture.fleet_file());
    std::string error;
    if (c.revoke) {
      auto done = settings::record_revocation(test_key(*c.revoke), RevocationReason::Retired);
      ASSERT_FALSE(done);
      error = done.error().text;
    } else {
      auto devices = settings::load_active_fleet();
      ASSERT_FALSE(devices);
      error = devices.error().text;
    }
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
    EXPECT_EQ(read_file(fixture.fleet_file()), before);
  }
}

TEST(DeviceFleet, CertificatesWithoutExpiryAndInArrayFormLoad) {
  IdentityFixture fixture;
  auto j = as_json(fixture);
  j["certificates"][0].erase("expires_at_ns");
  Json array = Json::array();
  // The array form carries no keys, so the values must stand in field order; the ordered JSON type
  // hands them over as the fixture wrote them.
  for (auto& [key, value] : j["certificates"][1].items()) {
    array.push_back(value);
  }
  j["certificates"][1] = array;
  write_json(fixture, j);

  auto devices = settings::load_active_fleet();
  ASSERT_TRUE(devices) << devices.error().text;
  ASSERT_EQ(devices->size(), 3U);
  EXPECT_TRUE((*devices)[0].this_device);
  EXPECT_EQ((*devices)[1].label, "Laptop");
  EXPECT_TRUE((*devices)[2].can_act_as_host);
  EXPECT_EQ((*devices)[1].fingerprint, settings::key_fingerprint(test_key(IdentityFixture::laptop)));
  EXPECT_EQ((*devices)[1].fingerprint.size(), 17U);

  // Three elements where four are needed. Column 19 is the closing bracket: "[1, " takes 4
  // columns, the quoted name 10, the next comma and blank 2, and the inner list 2.
  auto fleet = settings::read_stored_fleet("[1, \"personal\", []]");
  ASSERT_FALSE(fleet);
  EXPECT_EQ(fleet.error().text, "invalid length 3, expected struct StoredFleet with 4 elements at line 1 column 19");
}

// Checks the signature with OpenSSL directly, so that a mistake shared by signing and verifying in
// kavo_user_identity can't hide.
bool openssl_verifies(const kavo_user_identity::Key& key,
                      const std::array<std::uint8_t, 32>& digest,
                      const kavo_user_identity::Signature& signature) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 takes no separate hash, hence the null digest type, and the 32 digest bytes go in as
  // the message in one call. A failed init skips the verify, and both handles are freed on either
  // path.
  const bool ok = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                  EVP_DigestVerify(context, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  return ok;
}

TEST(DeviceFleet, ARevocationAppendsOneSignedEntryAndIsNotRepeated) {
  IdentityFixture fixture;
  fixture.write();
  auto reread = settings::read_stored_fleet(fixture.text());
  ASSERT_TRUE(reread);
  // The checks below compare whole files as text, which works only if reading and writing back
  // gives the same bytes.
  EXPECT_EQ(kavo_user_identity::fleet_text(*reread), fixture.text()) << "the writing form reads and writes back";

  ASSERT_TRUE(settings::record_revocation(test_key(IdentityFixture::laptop), RevocationReason::Lost));
  const auto after = read_file(fixture.fleet_file());
  EXPECT_EQ(kavo_test::mode_of(fixture.fleet_file()), 0600U);
  auto stored = settings::read_stored_fleet(after);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->revocations.size(), 1U);
  const auto entry = stored->revocations.back();
  EXPECT_EQ(entry.reason, RevocationReason::Lost);
  EXPECT_EQ(entry.revoked_device_public_key, test_key(IdentityFixture::laptop));
  // Adding the stored entry to the in-memory fleet and comparing texts shows that the file gained
  // this entry and that nothing else in it moved.
  fixture.fleet.revocations.push_back(entry);
  EXPECT_EQ(after, fixture.text());
  EXPECT_TRUE(openssl_verifies(test_key(IdentityFixture::user),
                               *kavo_user_identity::revocation::revocation_signing_digest(entry),
                               entry.signature));

  // A second revocation of the same device succeeds but leaves the file alone, so the recorded
  // reason stays Lost and doesn't become Stolen.
  ASSERT_TRUE(settings::record_revocation(test_key(IdentityFixture::laptop), RevocationReason::Stolen));
  EXPECT_EQ(read_file(fixture.fleet_file()), after);
  auto devices = settings::load_active_fleet();
  ASSERT_TRUE(devices);
  EXPECT_TRUE((*devices)[1].revoked);
  EXPECT_FALSE((*devices)[2].revoked);
}

TEST(IdentityFiles, TheFirstActiveIdentityAndThisDevicesPublicKey) {
  IdentityFixture fixture;
  auto entries = *runtime_identity::unix::list_identities(fixture.identities());
  auto second = entries[0];
  second.id = "second";
  // The copy is active like its source, so with two active entries the position in the index
  // decides.
  entries.insert(entries.begin(), second);
  ASSERT_TRUE(runtime_identity::unix::write_index(fixture.identities(), entries));
  auto active = settings::active_identity_id();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->identity.id, "second");
  EXPECT_EQ(active->directory, fixture.identities());

  auto key = settings::load_device_signing_key();
  ASSERT_TRUE(key) << key.error().text;
  EXPECT_EQ(*key, test_key(IdentityFixture::this_device));

  std::filesystem::remove(fixture.dir.path() / "device-private" / "keypair.bin");
  auto missing = settings::load_device_signing_key();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, settings::IdentityErrorKind::other);
}

} // namespace
