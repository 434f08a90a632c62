#pragma once
// The device fleet of a user identity: certificates of its devices and signed
// revocations of device keys, with their signatures and the file's writing
// form (two-space indent, one member or element per line, no final newline).

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavo_user_identity {

using Key = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

struct DeviceCapabilities {
  bool can_own_workspaces = false;
  bool can_admit_devices = false;
  bool can_act_as_host = false;
  bool can_read_all_workspaces = false;
};

struct DeviceCert {
  Key user_public_key{};
  Key device_public_key{};
  std::string device_label;
  DeviceCapabilities capabilities;
  std::uint64_t issued_at_ns = 0;
  std::optional<std::uint64_t> expires_at_ns;
  Signature signature{};
};

enum class RevocationReason : std::uint8_t { Lost, Stolen, Retired, Compromised };
const char* reason_name(RevocationReason reason);

struct RevocationEntry {
  Key user_public_key{};
  Key revoked_device_public_key{};
  std::uint64_t revoked_at_ns = 0;
  RevocationReason reason = RevocationReason::Retired;
  Signature signature{};
};

struct StoredFleet {
  std::uint32_t schema_version = 1;
  std::string identity_id;
  std::vector<DeviceCert> certificates;
  std::vector<RevocationEntry> revocations;
};

// The writing form; fails only on a label that is not UTF-8.
std::expected<std::string, std::string> fleet_text(const StoredFleet& fleet);

namespace cert {
// What the issuing identity signs.
std::array<std::uint8_t, 32> device_cert_digest(const DeviceCert& cert);
std::expected<void, std::string> verify_device_cert(const DeviceCert& cert);
// Signs with the identity's secret seed (the enrolment side, and tests).
std::expected<DeviceCert, std::string> issue_device_cert(const std::array<std::uint8_t, 32>& user_seed,
                                                         const Key& device_public_key,
                                                         std::string label,
                                                         DeviceCapabilities capabilities,
                                                         std::uint64_t issued_at_ns,
                                                         std::optional<std::uint64_t> expires_at_ns);
} // namespace cert

namespace revocation {
// SHA-256 over the entry's fixed byte layout, its signature zeroed.
std::expected<std::array<std::uint8_t, 32>, std::string> revocation_signing_digest(const RevocationEntry& entry);
std::expected<void, std::string> verify_revocation_entry(const RevocationEntry& entry);
} // namespace revocation

namespace persist {

// This device's key pair: the secret seed is wiped when it goes.
class DeviceKey {
public:
  DeviceKey(const std::array<std::uint8_t, 32>& seed, const Key& public_key);
  ~DeviceKey();
  DeviceKey(DeviceKey&& other) noexcept;
  DeviceKey& operator=(DeviceKey&&) = delete;
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;

  const Key& public_key() const { return key; }

private:
  std::array<std::uint8_t, 32> secret{};
  Key key{};
};

// The raw key file: 32 bytes of secret seed, then the 32-byte public key.
std::expected<DeviceKey, std::string> read_device_key(const std::filesystem::path& path);
std::expected<void, std::string> write_device_key(const std::filesystem::path& path,
                                                  const std::array<std::uint8_t, 32>& seed);

} // namespace persist

// The default simulated device's identity: an active identity, this device's
// key pair under `identity_root` and a fleet of three certificates (this
// device, a laptop, a home server). Fixed seeds, so two processes seeding at
// once write the same bytes. Nothing is written when an index exists.
std::expected<void, std::string> seed_default_identity(const std::filesystem::path& identity_root,
                                                       const std::filesystem::path& identity_dir);
// The files that seeding writes there, in the order it writes them.
std::vector<std::filesystem::path> default_identity_files(const std::filesystem::path& identity_root,
                                                          const std::filesystem::path& identity_dir);

} // namespace kavo_user_identity
