/*
 * Tests changes to an identity store on disk, a folder with an index.json and a key file for each
 * identity. The fixture fills a store inside a sandbox and points the identity root variable at
 * it, so calls that take the folder and calls that resolve it from the environment meet in the
 * same place. Tests then activate, remove or protect an identity and compare the index and key
 * files with what they were. Faults and the presence of a Secret Service are scripted through the
 * device file, which has to be written before the call it should affect.
 */
#include <kavo_test/device.hpp>
#include <kavo_test/file_mode.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/temp_dir.hpp>
#include <runtime_identity/unix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace unix_identity = runtime_identity::unix;
using unix_identity::IdentityEntry;
using unix_identity::IdentityProtection;

class IdentityChanges : public ::testing::Test {
protected:
  // The identities are added first and their protection is changed afterwards by rewriting the
  // index. Entries keep the order in which they were added, so 0 is personal, 1 is work and 2 is
  // old; the tests rely on these positions.
  IdentityChanges() {
    kavo_test::write_device(sandbox, "{}");
    add("personal", "Personal", 1, true);
    add("work", "Work", 2, false);
    add("old", "", 3, false);
    auto entries = *unix_identity::list_identities(dir());
    entries[2].protection = IdentityProtection::MigrationRequired;
    entries[1].protection = IdentityProtection::HardwareBacked;
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(unix_identity::write_index(dir(), entries));
  }

  void add(const std::string& id, const std::string& label, std::uint8_t seed, bool active) {
    ASSERT_TRUE(unix_identity::add_identity(dir(), id, label, kavo_test::test_seed(seed), active));
  }
  std::filesystem::path dir() const { return sandbox.dir.path() / "root" / "identities"; }
  std::filesystem::path index() const { return dir() / "index.json"; }
  std::vector<IdentityEntry> listed() const { return unix_identity::list_identities(dir()).value(); }
  // Returns the first active entry, or an empty string if there is none. It would not notice a
  // second one, so a test of uniqueness has to count as well.
  std::string active_id() const {
    for (const auto& entry : listed()) {
      if (entry.active) {
        return entry.id;
      }
    }
    return "";
  }

  kavo_test::XdgSandbox sandbox;
  // The initializer reads the sandbox's path, so the sandbox must be declared before this member.
  // Both are ready when the constructor's body runs.
  kavo_test::ScopedEnv root{unix_identity::identity_root_variable, (sandbox.dir.path() / "root").string()};
};

// The mode is set before the change, so an index rewritten without carrying its mode over would be
// noticed.
TEST_F(IdentityChanges, UsingAnIdentityMakesItTheOnlyActiveOne) {
  ::chmod(index().c_str(), 0640);
  ASSERT_TRUE(unix_identity::set_active_identity(dir(), "work"));
  EXPECT_EQ(active_id(), "work");
  EXPECT_EQ(std::ranges::count_if(listed(), &IdentityEntry::active), 1);
  EXPECT_EQ(kavo_test::mode_of(index()), 0640U) << "the index keeps its mode";
  EXPECT_EQ(unix_identity::identity_dir_from_env().value(), dir());
}

TEST_F(IdentityChanges, RemovingAnIdentityTakesItsSecretAlongButNeverTheActiveOne) {
  ASSERT_TRUE(unix_identity::remove_identity(dir(), "work"));
  ASSERT_EQ(listed().size(), 2U);
  // With work gone, old moves up from position 2 to position 1.
  EXPECT_EQ(listed()[1].id, "old");
  EXPECT_FALSE(std::filesystem::exists(dir() / "work.key"));

  // Taken after the first removal, which changed the index legitimately; only the refused one must
  // leave it untouched.
  const auto before = kavo_test::read_file(index());
  EXPECT_EQ(unix_identity::remove_identity(dir(), "personal").error(),
            "the active identity \"personal\" cannot be removed");
  EXPECT_TRUE(std::filesystem::exists(dir() / "personal.key"));
  EXPECT_EQ(kavo_test::read_file(index()), before);
}

// A key marked MigrationRequired goes to the Secret Service if the device has one and to a private
// file otherwise. One that is already hardware-backed keeps its protection, and the call reports
// it as a success.
TEST_F(IdentityChanges, ProtectingMovesOnlyAKeyThatAwaitsMigration) {
  EXPECT_EQ(unix_identity::secure_identity(dir(), "old").value(), IdentityProtection::PrivateFile)
      << "no Secret Service on this device";
  EXPECT_EQ(listed()[2].protection, IdentityProtection::PrivateFile);
  EXPECT_EQ(unix_identity::secure_identity(dir(), "work").value(), IdentityProtection::HardwareBacked);
  EXPECT_EQ(listed()[1].protection, IdentityProtection::HardwareBacked);

  auto entries = listed();
  // The first call already moved this key to a private file, so it is marked again to give the
  // second call something to migrate.
  entries[2].protection = IdentityProtection::MigrationRequired;
  ASSERT_TRUE(unix_identity::write_index(dir(), entries));
  kavo_test::write_device(sandbox, R"({"secret_service": {"present": true}})");
  EXPECT_EQ(unix_identity::secure_identity(dir(), "old").value(), IdentityProtection::SecretService);
}

TEST_F(IdentityChanges, RefusedChangesLeaveTheIndexAsItWas) {
  struct Case {
    std::string name;
    std::string faults;
    std::function<std::expected<void, std::string>()> call;
    std::string error;
  };
  // Wraps secure_identity so that it fits the table's function type, dropping the protection it
  // returns on success. The id is copied into the inner lambda, which is called long after the
  // argument has gone.
  auto secure = [this](const std::string& id) {
    return [this, id]() -> std::expected<void, std::string> {
      auto result = unix_identity::secure_identity(dir(), id);
      return result ? std::expected<void, std::string>{} : std::unexpected(result.error());
    };
  };
  // The first three cases have no faults, so their refusals come from the store itself. An id
  // shaped like a path is answered like any other unknown id.
  const std::vector<Case> cases = {
      {"an unknown id",
       "{}",
       [this] { return unix_identity::set_active_identity(dir(), "nobody"); },
       "there is no identity \"nobody\""},
      {"an unknown id to remove",
       "{}",
       [this] { return unix_identity::remove_identity(dir(), "../personal"); },
       "there is no identity \"../personal\""},
      {"an unknown id to protect", "{}", secure("nobody"), "there is no identity \"nobody\""},
      {"a scripted activation failure",
       R"({"identity.set_active_identity": "keyring is locked"})",
       [this] { return unix_identity::set_active_identity(dir(), "work"); },
       "keyring is locked"},
      {"a scripted removal failure",
       R"({"identity.remove_identity": "identity is in use"})",
       [this] { return unix_identity::remove_identity(dir(), "work"); },
       "identity is in use"},
      {"a scripted protection failure",
       R"({"identity.secure_identity": "no provider answered"})",
       secure("old"),
       "no provider answered"},
  };
  const auto before = kavo_test::read_file(index());
  for (const auto& refused : cases) {
    // The case's text is placed as the value of "faults", so it must be a complete JSON object,
    // "{}" when there is none. Each write replaces the previous case's faults.
    kavo_test::write_device(sandbox, R"({"faults": )" + refused.faults + "}");
    auto result = refused.call();
    ASSERT_FALSE(result) << refused.name;
    EXPECT_EQ(result.error(), refused.error) << refused.name;
    EXPECT_EQ(kavo_test::read_file(index()), before) << refused.name;
    // Matters most for the scripted removal failure: a key deleted before the failure was reported
    // would be lost although the index still lists it.
    EXPECT_TRUE(std::filesystem::exists(dir() / "work.key")) << refused.name;
  }
}

TEST_F(IdentityChanges, AFolderThatCannotBeUsedIsAnError) {
  std::filesystem::remove_all(dir());
  // A plain file now stands at the folder's own path, so the folder can be neither opened nor
  // created.
  kavo_test::write_file(dir(), "not a folder");
  auto resolved = unix_identity::identity_dir_from_env();
  ASSERT_FALSE(resolved);
  EXPECT_NE(resolved.error().find("is not a folder"), std::string::npos) << resolved.error();
  EXPECT_EQ(unix_identity::set_active_identity(dir(), "work").error(), "identity store is unavailable");

  // The root now lies below that plain file, where no folder can be made.
  kavo_test::ScopedEnv beneath_a_file(unix_identity::identity_root_variable, (dir() / "deeper").string());
  EXPECT_FALSE(unix_identity::identity_dir_from_env());

  // Without the variable the store is looked for under the data folder, so that place is blocked
  // by a file as well.
  kavo_test::ScopedEnv unset(unix_identity::identity_root_variable, std::nullopt);
  kavo_test::write_file(sandbox.data / "kavo", "not a folder");
  EXPECT_FALSE(unix_identity::identity_dir_from_env()) << "nor under the data folder";
}

TEST_F(IdentityChanges, ADamagedIndexIsReadAsDamagedAndKeptBeforeItIsReplaced) {
  // Balanced brackets, 200 deep, so that the nesting is the only thing wrong with this text.
  const std::string deep = R"({"identities": )" + std::string(200, '[') + std::string(200, ']') + "}";
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"nesting without limit", deep},
      {"not JSON", "{\"identities\": ["},
      {"a count out of range",
       R"({"identities": [{"id": "a", "public_key": ")" + std::string(64, '0') + R"(", "first_count": 70000}]})"},
  };
  for (const auto& [name, text] : damaged) {
    kavo_test::write_file(index(), text);
    auto listed = unix_identity::list_identities(dir());
    ASSERT_FALSE(listed) << name;
    EXPECT_EQ(listed.error(), "the identity index is damaged") << name;
    EXPECT_FALSE(unix_identity::set_active_identity(dir(), "work")) << name;
    // Neither reading nor the refused change may repair or move a damaged index; its text must
    // still be there for someone to recover.
    EXPECT_EQ(kavo_test::read_file(index()), text) << name;
  }

  // Writing a new index is the step that sets the damaged one aside, under a name starting with
  // index.json.invalid-. At this point the file still holds the text of the last case.
  ASSERT_TRUE(unix_identity::write_index(dir(), {}));
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    if (entry.path().filename().string().starts_with("index.json.invalid-")) {
      kept.push_back(entry.path());
    }
  }
  // Exactly one copy also shows that the failed reads and changes above did not set any aside.
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kavo_test::read_file(kept.front()), damaged.back().second) << "the count is damage too, not JSON's";
}

// An unknown protection number does not make the index damaged, unlike the count out of range: the
// entry is still listed, with its protection shown as unavailable.
TEST_F(IdentityChanges, AProtectionOfANewerLibraryReadsAsUnavailable) {
  kavo_test::write_file(
      index(), R"({"identities": [{"id": "a", "public_key": ")" + std::string(64, '0') + R"(", "protection": 9}]})");
  EXPECT_EQ(unix_identity::list_identities(dir()).value().front().protection, IdentityProtection::ProviderUnavailable);
}

} // namespace
