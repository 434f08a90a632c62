#pragma once
// The signed-in user's signing identities: an owner-only index file in the
// identity folder lists them in order, and each identity's secret seed lies
// beside it in "<id>.key" (owner-only).

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace runtime_identity::unix {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;
using Digest = std::array<std::uint8_t, 32>;

enum class IdentityProtection : std::uint8_t {
  SecretService = 0,
  PrivateFile = 1,
  HardwareBacked = 2,
  MigrationRequired = 3,
  ProviderUnavailable = 4,
};

struct IdentityEntry {
  std::string id;
  std::string label;
  PublicKey key_bytes{};
  std::uint16_t first_count = 1;
  std::uint16_t second_count = 1;
  bool active = false;
  IdentityProtection protection = IdentityProtection::PrivateFile;
};
using IdentitySummary = IdentityEntry;

inline constexpr const char* identity_root_variable = "KAVO_IDENTITY_ROOT";
inline constexpr std::string_view index_file_name = "index.json";

// "identities" under $KAVO_IDENTITY_ROOT when set and not empty, else under the user's data
// folder and "kavo". Without the variable the default identities of the
// simulated device are put there first when the folder holds none. A folder
// that cannot be used (a file stands in its place or in a parent's) is an
// error.
std::expected<std::filesystem::path, std::string> identity_dir_from_env();

// The files `identity_dir_from_env` writes when it puts the default
// identities into the user's data folder; none when the variable names the
// folder or the data folder is unknown.
std::vector<std::filesystem::path> default_identity_files();

// The index, in file order; a missing index lists nothing.
std::expected<std::vector<IdentityEntry>, std::string> list_identities(const std::filesystem::path& dir);

// Makes the identity the active one; every other identity is then inactive.
std::expected<void, std::string> set_active_identity(const std::filesystem::path& dir, std::string_view id);

// Removes an identity that is not the active one, with its secret file.
std::expected<void, std::string> remove_identity(const std::filesystem::path& dir, std::string_view id);

// Moves a key that awaits migration into the session's Secret Service, or,
// without one, into a private session file; the protection it has then. An
// identity that needs no migration keeps its protection.
std::expected<IdentityProtection, std::string> secure_identity(const std::filesystem::path& dir, std::string_view id);

// The secret file of the first identity flagged active.
std::expected<std::filesystem::path, std::string> resolve_active_identity(const std::filesystem::path& dir);

// An identity able to sign; its secret is wiped when it goes.
class SigningIdentity {
public:
  SigningIdentity(const std::array<std::uint8_t, 32>& seed, const PublicKey& public_key);
  ~SigningIdentity();
  SigningIdentity(SigningIdentity&& other) noexcept;
  SigningIdentity& operator=(SigningIdentity&&) = delete;
  SigningIdentity(const SigningIdentity&) = delete;
  SigningIdentity& operator=(const SigningIdentity&) = delete;

  const PublicKey& public_key() const { return key; }
  std::expected<Signature, std::string> sign(const Digest& digest) const;

private:
  std::array<std::uint8_t, 32> secret{};
  PublicKey key{};
};

std::expected<SigningIdentity, std::string> load_from_path(const std::filesystem::path& path);

// The active identity's name and public key.
struct IdentityInfo {
  std::string name;
  PublicKey public_key{};
};
std::expected<IdentityInfo, std::string> load();

// Writes a new identity from `seed`: its secret file and its entry at the end
// of the index (an entry of the same id is replaced in place). Used by the
// simulated device and by tests that need identities of their own.
std::expected<IdentityEntry, std::string> add_identity(const std::filesystem::path& dir,
                                                       std::string_view id,
                                                       std::string_view label,
                                                       const std::array<std::uint8_t, 32>& seed,
                                                       bool active);

// The whole index written as given (tests: two active, foreign keys). An
// index that does not parse is kept beside itself first.
std::expected<void, std::string> write_index(const std::filesystem::path& dir,
                                             const std::vector<IdentityEntry>& entries);

} // namespace runtime_identity::unix
