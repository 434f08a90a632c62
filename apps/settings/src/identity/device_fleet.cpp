/*
 * Loads the active identity's device fleet from its JSON file, lists its devices and adds signed
 * revocations to it. Text passes through the field readers into a StoredFleet, and load_fleet then
 * checks version, id and every signature before handing it on. load_active_fleet and
 * record_revocation go on to check that all entries carry the active identity's key, which
 * load_fleet leaves open. record_revocation ends by signing a new entry and rewriting the whole
 * file. Errors travel back as values, and the first one ends the work.
 */
#include "identity/device_fleet.hpp"

#include "faults/unreadable_file.hpp"
#include "identity/identity_files.hpp"
#include "json/record_reader.hpp"

#include <atomic_file/atomic_file.hpp>
#include <runtime_identity/unix.hpp>
#include <stored_file/stored_file.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <sstream>

namespace settings {
namespace {

using json::Field;
using json::Presence;
using json::Read;
using json::Reader;

// The order matters: read_reason casts the position of a name here straight to RevocationReason,
// so "Retired" becomes value 2. Reordering this list without the enum would silently change the
// reason read from stored files.
constexpr std::string_view reason_variants[] = {"Lost", "Stolen", "Retired", "Compromised"};

// The elements of an array of bytes, appended to `bytes`.
Read<void> read_byte_array(Reader& reader, std::vector<std::uint8_t>& bytes) {
  return json::read_sequence(reader, [&bytes](Reader& element) -> Read<void> {
    auto byte = element.read_u8();
    if (!byte) {
      return std::unexpected(std::move(byte.error()));
    }
    bytes.push_back(*byte);
    return {};
  });
}

// Collects the bytes in a vector first, so `key` is written only once the count is known to be
// right. An array of 31 or 33 numbers fails and leaves `key` as it was.
template <std::size_t N> Read<void> read_key(Reader& reader, std::array<std::uint8_t, N>& key) {
  std::vector<std::uint8_t> bytes;
  if (auto read = read_byte_array(reader, bytes); !read) {
    return read;
  }
  if (bytes.size() != N) {
    return std::unexpected(reader.fix_position(json::invalid_length(bytes.size(), "an array of length 32")));
  }
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return {};
}

// Accepts two spellings of a signature, a JSON string or an array of byte values, told apart by
// the first character after whitespace. Both end in the same length check.
Read<void> read_signature(Reader& reader, kavo_user_identity::Signature& signature) {
  std::vector<std::uint8_t> bytes;
  auto next = reader.parse_whitespace();
  if (next == '"') {
    auto text = reader.read_string();
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    // The string's bytes are taken as they are, with no hex or base64 decoding, so a signature
    // written as 128 hex digits fails the length check below.
    bytes.assign(text->begin(), text->end());
  } else {
    if (auto read = read_byte_array(reader, bytes); !read) {
      return read;
    }
  }
  if (bytes.size() != signature.size()) {
    return std::unexpected(
        reader.fix_position(json::custom_error("expected 64-byte signature, got " + std::to_string(bytes.size()))));
  }
  std::copy(bytes.begin(), bytes.end(), signature.begin());
  return {};
}

// Matches the name exactly, case included: "Lost" gives value 0, while "lost" is reported as an
// unknown variant.
Read<void> read_reason(Reader& reader, RevocationReason& reason) {
  auto name = reader.read_identifier("enum RevocationReason");
  if (!name) {
    return std::unexpected(std::move(name.error()));
  }
  for (std::size_t i = 0; i < std::size(reason_variants); ++i) {
    if (reason_variants[i] == *name) {
      reason = static_cast<RevocationReason>(i);
      return {};
    }
  }
  return std::unexpected(reader.fix_position(json::unknown_variant(*name, reason_variants)));
}

// All four flags are required and unlisted keys are refused, so adding a capability to the file
// format means adding it here as well.
Read<void> read_capabilities(Reader& reader, DeviceCapabilities& capabilities) {
  const std::array<Field, 4> fields = {{
      {"can_own_workspaces", Presence::required, json::into(capabilities.can_own_workspaces, &Reader::read_bool)},
      {"can_admit_devices", Presence::required, json::into(capabilities.can_admit_devices, &Reader::read_bool)},
      {"can_act_as_host", Presence::required, json::into(capabilities.can_act_as_host, &Reader::read_bool)},
      {"can_read_all_workspaces",
       Presence::required,
       json::into(capabilities.can_read_all_workspaces, &Reader::read_bool)},
  }};
  return json::read_record(reader, fields, "struct DeviceCapabilities", json::UnlistedKeys::refused);
}

} // namespace

// Only reads the shape of a certificate; whether its signature holds is checked later, in
// load_fleet. `expires_at_ns` is the one field that may be absent.
Read<void> read_device_cert(Reader& reader, DeviceCert& cert) {
  const std::array<Field, 7> fields = {{
      {"user_public_key", Presence::required, [&cert](Reader& r) { return read_key(r, cert.user_public_key); }},
      {"device_public_key", Presence::required, [&cert](Reader& r) { return read_key(r, cert.device_public_key); }},
      {"device_label", Presence::required, json::into(cert.device_label, &Reader::read_string)},
      {"capabilities", Presence::required, [&cert](Reader& r) { return read_capabilities(r, cert.capabilities); }},
      {"issued_at_ns", Presence::required, json::into(cert.issued_at_ns, &Reader::read_u64)},
      {"expires_at_ns", Presence::optional, json::optional_into(cert.expires_at_ns, &Reader::read_u64)},
      {"signature", Presence::required, [&cert](Reader& r) { return read_signature(r, cert.signature); }},
  }};
  return json::read_record(reader, fields, "struct DeviceCert", json::UnlistedKeys::refused);
}

namespace {

// Appends the certificate only after the whole record was read, so a failed read leaves no
// half-filled entry in the list.
Read<void> read_cert(Reader& reader, std::vector<DeviceCert>& certificates) {
  DeviceCert cert;
  if (auto read = read_device_cert(reader, cert); !read) {
    return read;
  }
  certificates.push_back(std::move(cert));
  return {};
}

Read<void> read_revocation(Reader& reader, std::vector<RevocationEntry>& revocations) {
  RevocationEntry entry;
  const std::array<Field, 5> fields = {{
      {"user_public_key", Presence::required, [&entry](Reader& r) { return read_key(r, entry.user_public_key); }},
      {"revoked_device_public_key",
       Presence::required,
       [&entry](Reader& r) { return read_key(r, entry.revoked_device_public_key); }},
      {"revoked_at_ns", Presence::required, json::into(entry.revoked_at_ns, &Reader::read_u64)},
      {"reason", Presence::required, [&entry](Reader& r) { return read_reason(r, entry.reason); }},
      {"signature", Presence::required, [&entry](Reader& r) { return read_signature(r, entry.signature); }},
  }};
  if (auto read = json::read_record(reader, fields, "struct RevocationEntry", json::UnlistedKeys::refused); !read) {
    return read;
  }
  revocations.push_back(entry);
  return {};
}

constexpr std::string_view fleet_log_module = "settings::identity::device_fleet";

// Decides whether an id can serve as a single path component: "a/b" and ".." are refused, and so
// is an embedded null byte, at which the system would cut the path short.
bool plain_file_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

IdentityResult<std::string> read_file(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    // A missing file keeps a kind of its own because load_fleet stays silent about it, while it
    // warns about the other two.
    const auto kind = bytes.error().missing           ? IdentityErrorKind::not_found
                      : bytes.error().error == EACCES ? IdentityErrorKind::permission_denied
                                                      : IdentityErrorKind::other;
    return identity_error(kind, std::move(bytes.error().message));
  }
  return std::move(*bytes);
}

std::uint64_t now_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as 0, since a negative count would turn into a huge value when
  // cast to unsigned.
  if (since.count() < 0) {
    return 0;
  }
  using Nanos = std::chrono::duration<long double, std::nano>;
  const auto count = std::chrono::duration_cast<Nanos>(since).count();
  if (count >= static_cast<long double>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

IdentityError invalid(std::string text) {
  return IdentityError{IdentityErrorKind::invalid_data, std::move(text)};
}

// A valid signature shows that an entry is intact, not that it belongs to the active identity, so
// the owner key of each entry is compared here. One foreign entry refuses the whole fleet; empty
// lists pass.
IdentityResult<void> only_this_identity(const StoredFleet& fleet, const std::array<std::uint8_t, 32>& identity_key) {
  const auto foreign_cert = std::ranges::any_of(
      fleet.certificates, [&](const DeviceCert& cert) { return cert.user_public_key != identity_key; });
  const auto foreign_revocation = std::ranges::any_of(
      fleet.revocations, [&](const RevocationEntry& entry) { return entry.user_public_key != identity_key; });
  if (foreign_cert || foreign_revocation) {
    return std::unexpected(invalid(std::string(fleet_message::other_identity)));
  }
  return {};
}

} // namespace

std::filesystem::path fleet_path(const std::filesystem::path& root, std::string_view identity_id) {
  return root / "fleets" / (std::string(identity_id) + ".json");
}

// Turns text into a fleet by shape alone. Version, id and signatures are left to load_fleet, so a
// caller using this directly has to check them itself.
IdentityResult<StoredFleet> read_stored_fleet(std::string_view text) {
  StoredFleet fleet;
  const std::array<Field, 4> fields = {{
      {"schema_version", Presence::required, json::into(fleet.schema_version, &Reader::read_u32)},
      {"identity_id", Presence::required, json::into(fleet.identity_id, &Reader::read_string)},
      {"certificates",
       Presence::required,
       [&fleet](Reader& r) {
         return json::read_sequence(r, [&fleet](Reader& e) { return read_cert(e, fleet.certificates); });
       }},
      {"revocations",
       Presence::required,
       [&fleet](Reader& r) {
         return json::read_sequence(r, [&fleet](Reader& e) { return read_revocation(e, fleet.revocations); });
       }},
  }};
  if (auto read = json::read_record_text(text, fields, "struct StoredFleet", json::UnlistedKeys::refused); !read) {
    return std::unexpected(invalid(read.error().display()));
  }
  return fleet;
}

IdentityResult<StoredFleet> load_fleet(const std::filesystem::path& root, std::string_view identity_id) {
  // An id from the identity list must not lead outside the fleet folder.
  if (!plain_file_name(identity_id)) {
    return std::unexpected(invalid(std::string(fleet_message::invalid_id)));
  }
  const auto path = fleet_path(root, identity_id);
  auto text = read_file(path);
  if (!text) {
    // No fleet file is not a damaged one, so the caller gets the error without a warning in the
    // log.
    if (text.error().kind != IdentityErrorKind::not_found) {
      warn_unreadable_file(fleet_log_module, path, text.error().display());
    }
    return std::unexpected(std::move(text.error()));
  }
  auto fleet = read_stored_fleet(*text);
  if (!fleet) {
    warn_unreadable_file(fleet_log_module, path, fleet.error().display());
    return fleet;
  }
  // The id stored inside must match the one that named the file, so a fleet file copied under
  // another identity's name is refused.
  if (fleet->schema_version != 1 || fleet->identity_id != identity_id) {
    return std::unexpected(invalid(std::string(fleet_message::mismatch)));
  }
  // A single certificate or revocation that fails verification refuses the whole fleet; bad
  // entries are not skipped, as dropping a revocation would show a revoked device as active.
  for (const auto& cert : fleet->certificates) {
    if (auto verified = kavo_user_identity::cert::verify_device_cert(cert); !verified) {
      return std::unexpected(invalid(verified.error()));
    }
  }
  for (const auto& entry : fleet->revocations) {
    if (auto verified = kavo_user_identity::revocation::verify_revocation_entry(entry); !verified) {
      return std::unexpected(invalid(verified.error()));
    }
  }
  return fleet;
}

// Shows the first 6 of the 32 bytes as hex pairs, 17 characters with the spaces. A byte 0x3C gives
// "3" from its high half and "C" from its low half. It is meant for reading: different keys can
// share a fingerprint, so comparisons use the full key.
std::string key_fingerprint(const std::array<std::uint8_t, 32>& key) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) {
      out += ' ';
    }
    out += digits[key[i] >> 4];
    out += digits[key[i] & 15];
  }
  return out;
}

// Returns one entry per certificate, in file order. Revoked devices stay in the list and are only
// flagged. The device's own key must load too, because without it the entry for this device could
// not be marked.
IdentityResult<std::vector<FleetDevice>> load_active_fleet() {
  auto active = active_identity_id();
  if (!active) {
    return std::unexpected(std::move(active.error()));
  }
  auto fleet = load_fleet(active->directory, active->identity.id);
  if (!fleet) {
    return std::unexpected(std::move(fleet.error()));
  }
  if (auto own = only_this_identity(*fleet, active->identity.key_bytes); !own) {
    return std::unexpected(std::move(own.error()));
  }
  auto key = load_device_signing_key();
  if (!key) {
    return std::unexpected(std::move(key.error()));
  }
  std::vector<FleetDevice> devices;
  for (const auto& cert : fleet->certificates) {
    // Matching on the device key alone is enough, since only_this_identity has already shown that
    // every revocation belongs to this identity.
    const auto revoked = std::ranges::any_of(fleet->revocations, [&](const RevocationEntry& entry) {
      return entry.revoked_device_public_key == cert.device_public_key;
    });
    devices.push_back(FleetDevice{cert.device_label,
                                  key_fingerprint(cert.device_public_key),
                                  cert.device_public_key,
                                  cert.device_public_key == *key,
                                  revoked,
                                  cert.capabilities.can_act_as_host});
  }
  return devices;
}

// Names the path without opening it, so a result does not mean that the file exists.
IdentityResult<std::filesystem::path> active_fleet_file() {
  auto active = active_identity_id();
  if (!active) {
    return std::unexpected(std::move(active.error()));
  }
  return fleet_path(active->directory, active->identity.id);
}

// Runs all checks before signing, and changes only the fleet in memory until the final write, so
// any earlier failure leaves the stored file untouched.
IdentityResult<void> record_revocation(const std::array<std::uint8_t, 32>& target, RevocationReason reason) {
  auto active = active_identity_id();
  if (!active) {
    return std::unexpected(std::move(active.error()));
  }
  auto key = load_device_signing_key();
  if (!key) {
    return std::unexpected(std::move(key.error()));
  }
  // The device this runs on cannot revoke itself; this is settled before the fleet file is even
  // read.
  if (target == *key) {
    return identity_error(IdentityErrorKind::permission_denied, std::string(fleet_message::this_device));
  }
  auto fleet = load_fleet(active->directory, active->identity.id);
  if (!fleet) {
    return std::unexpected(std::move(fleet.error()));
  }
  // A revocation of another identity would otherwise count as this one's
  // (and be skipped as done), and a fleet the list refuses would be written.
  if (auto own = only_this_identity(*fleet, active->identity.key_bytes); !own) {
    return std::unexpected(std::move(own.error()));
  }
  if (std::ranges::none_of(fleet->certificates,
                           [&](const DeviceCert& cert) { return cert.device_public_key == target; })) {
    return identity_error(IdentityErrorKind::not_found, std::string(fleet_message::not_enrolled));
  }
  // Revoking a device twice succeeds without writing, so the first entry keeps its time and reason
  // even when the second call gives another reason.
  if (std::ranges::any_of(fleet->revocations,
                          [&](const RevocationEntry& entry) { return entry.revoked_device_public_key == target; })) {
    return {};
  }
  auto signer_path = runtime_identity::unix::resolve_active_identity(active->directory);
  if (!signer_path) {
    return identity_error(IdentityErrorKind::not_found, std::string(fleet_message::identity_unavailable));
  }
  auto signer = runtime_identity::unix::load_from_path(*signer_path);
  if (!signer) {
    return identity_error(IdentityErrorKind::other, signer.error());
  }
  // The signing key is loaded separately from the identity list, so the two could differ. An entry
  // signed with another key would not verify against the identity key it names.
  if (signer->public_key() != active->identity.key_bytes) {
    return std::unexpected(invalid(std::string(fleet_message::signer_mismatch)));
  }
  // The signature starts out empty and is filled in once the digest of the entry is signed. The
  // other fields must not change after the digest is taken, or the signature no longer fits them.
  RevocationEntry entry{active->identity.key_bytes, target, now_ns(), reason, {}};
  auto digest = kavo_user_identity::revocation::revocation_signing_digest(entry);
  if (!digest) {
    return identity_error(IdentityErrorKind::other, digest.error());
  }
  auto signature = signer->sign(*digest);
  if (!signature) {
    return identity_error(IdentityErrorKind::other, signature.error());
  }
  entry.signature = *signature;
  // Checked before writing because load_fleet refuses a fleet with even one failing entry: storing
  // a bad one would make the whole list unreadable.
  if (auto verified = kavo_user_identity::revocation::verify_revocation_entry(entry); !verified) {
    return identity_error(IdentityErrorKind::other, verified.error());
  }
  fleet->revocations.push_back(entry);
  auto text = kavo_user_identity::fleet_text(*fleet);
  if (!text) {
    return std::unexpected(invalid(text.error()));
  }
  // Replaces the whole file with the old entries plus the new one, readable and writable by its
  // owner alone (mode 0600).
  if (auto written = atomic_file::write_with_mode(fleet_path(active->directory, active->identity.id), *text, 0600);
      !written) {
    return identity_error(IdentityErrorKind::other, written.error());
  }
  return {};
}

} // namespace settings
