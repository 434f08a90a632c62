#pragma once
// The device fleet of the active identity: its file under the identity
// folder, read strictly and verified, the device list drawn from it, and the
// one change this program makes to it, a signed revocation.

#include "identity/fleet_device.hpp"
#include "identity/identity_error.hpp"
#include "json/reader.hpp"

#include <kavo_user_identity/fleet.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace settings {

using kavo_user_identity::DeviceCapabilities;
using kavo_user_identity::DeviceCert;
using kavo_user_identity::RevocationEntry;
using kavo_user_identity::RevocationReason;
using kavo_user_identity::StoredFleet;

namespace fleet_message {
inline constexpr std::string_view mismatch = "device fleet identity/schema mismatch";
inline constexpr std::string_view other_identity = "device fleet contains another identity";
inline constexpr std::string_view this_device = "use another trusted device to revoke the device you are using";
inline constexpr std::string_view not_enrolled = "device is not enrolled";
inline constexpr std::string_view identity_unavailable = "active identity is unavailable";
inline constexpr std::string_view signer_mismatch = "active signing identity does not match its device fleet";
inline constexpr std::string_view invalid_id = "identity id is not a valid file name";
} // namespace fleet_message

std::filesystem::path fleet_path(const std::filesystem::path& root, std::string_view identity_id);

// One certificate, read strictly (also inside other records that carry one).
json::Read<void> read_device_cert(json::Reader& reader, DeviceCert& cert);

// The strict reading of the file's text; errors carry the position suffix.
IdentityResult<StoredFleet> read_stored_fleet(std::string_view text);

IdentityResult<StoredFleet> load_fleet(const std::filesystem::path& root, std::string_view identity_id);
IdentityResult<std::vector<FleetDevice>> load_active_fleet();
// The fleet file of the active identity, which a revocation writes.
IdentityResult<std::filesystem::path> active_fleet_file();
IdentityResult<void> record_revocation(const std::array<std::uint8_t, 32>& target, RevocationReason reason);

// "3F 0A 9C 11 D2 7E": the key's first six bytes.
std::string key_fingerprint(const std::array<std::uint8_t, 32>& key);

} // namespace settings
