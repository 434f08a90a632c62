/*
 * Builds, signs, checks and stores the records that tie devices to a user: device certificates,
 * revocations, and this device's own key file. Certificates and revocations are turned into a
 * fixed byte layout, hashed, and the hash is signed or verified with the user's key; the JSON from
 * fleet_text is only for storage and plays no part in signatures. The key file holds a seed
 * followed by its public key, and reading it derives the public key again to detect damage.
 * Buffers that held a seed are wiped once they have served.
 */
#include <kavo_user_identity/fleet.hpp>

#include <atomic_file/atomic_file.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <runtime_identity/unix.hpp>
#include <stored_file/stored_file.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

namespace kavo_user_identity {
namespace {

// The domain is the first thing hashed, so a certificate and a revocation can never share a byte
// layout: one starts with the length 19, the other with 18.
constexpr std::string_view cert_domain = "kavo-device-cert-v1";
constexpr std::string_view revocation_domain = "kavo-revocation-v1";

// Collects the bytes to be signed. Both signer and verifier must append the same fields in the
// same order, since the bytes carry no field names.
class Layout {
public:
  explicit Layout(std::string_view domain) { text(domain); }
  // The length goes in front so that neighbouring texts cannot run together: "ab" then "c" differs
  // from "a" then "bc". "Lost" becomes 4, seven zero bytes, then its four letters.
  void text(std::string_view value) {
    number(static_cast<std::uint64_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  // Adds no length, so it fits only values of a fixed size, such as keys; anything of varying size
  // belongs in text().
  void raw(std::span<const std::uint8_t> value) { bytes.insert(bytes.end(), value.begin(), value.end()); }
  void flag(bool value) { bytes.push_back(value ? 1 : 0); }
  // Eight bytes, lowest first, whatever the machine's own byte order: 258 becomes 2, 1 and six
  // zeros.
  void number(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }
  std::array<std::uint8_t, 32> digest() const { return ed25519::sha256(bytes); }

private:
  std::vector<std::uint8_t> bytes;
};

// Writes the bytes as a JSON array of numbers, so {1, 255} becomes [1,255].
template <std::size_t N> nlohmann::ordered_json byte_array(const std::array<std::uint8_t, N>& bytes) {
  auto out = nlohmann::ordered_json::array();
  for (auto byte : bytes) {
    out.push_back(byte);
  }
  return out;
}

// ordered_json keeps the order of insertion, so the stored fields appear in the order they are set
// here.
nlohmann::ordered_json cert_json(const DeviceCert& cert) {
  nlohmann::ordered_json out;
  out["user_public_key"] = byte_array(cert.user_public_key);
  out["device_public_key"] = byte_array(cert.device_public_key);
  out["device_label"] = cert.device_label;
  // A list made up of pairs that start with a string becomes a JSON object, not an array of
  // arrays.
  out["capabilities"] = {{"can_own_workspaces", cert.capabilities.can_own_workspaces},
                         {"can_admit_devices", cert.capabilities.can_admit_devices},
                         {"can_act_as_host", cert.capabilities.can_act_as_host},
                         {"can_read_all_workspaces", cert.capabilities.can_read_all_workspaces}};
  out["issued_at_ns"] = cert.issued_at_ns;
  // A certificate without an expiry stores an explicit null, so the field is present either way.
  out["expires_at_ns"] = cert.expires_at_ns ? nlohmann::ordered_json(*cert.expires_at_ns) : nullptr;
  out["signature"] = byte_array(cert.signature);
  return out;
}

nlohmann::ordered_json revocation_json(const RevocationEntry& entry) {
  nlohmann::ordered_json out;
  out["user_public_key"] = byte_array(entry.user_public_key);
  out["revoked_device_public_key"] = byte_array(entry.revoked_device_public_key);
  out["revoked_at_ns"] = entry.revoked_at_ns;
  out["reason"] = reason_name(entry.reason);
  out["signature"] = byte_array(entry.signature);
  return out;
}

} // namespace

// These names go into the stored JSON and also into the signed revocation digest, so changing a
// spelling would make existing revocation signatures fail.
const char* reason_name(RevocationReason reason) {
  switch (reason) {
  case RevocationReason::Lost:
    return "Lost";
  case RevocationReason::Stolen:
    return "Stolen";
  case RevocationReason::Retired:
    return "Retired";
  case RevocationReason::Compromised:
    return "Compromised";
  }
  // Reached only by a value outside the enumerators handled above.
  return "Retired";
}

std::expected<std::string, std::string> fleet_text(const StoredFleet& fleet) {
  nlohmann::ordered_json out;
  out["schema_version"] = fleet.schema_version;
  out["identity_id"] = fleet.identity_id;
  out["certificates"] = nlohmann::ordered_json::array();
  for (const auto& cert : fleet.certificates) {
    out["certificates"].push_back(cert_json(cert));
  }
  out["revocations"] = nlohmann::ordered_json::array();
  for (const auto& entry : fleet.revocations) {
    out["revocations"].push_back(revocation_json(entry));
  }
  try {
    // dump throws when a string, such as a device label, is not valid UTF-8; the catch turns that
    // into an ordinary error.
    return out.dump(2);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

namespace cert {

// Hashes the certificate's fields except the signature, so the result is the same before and after
// signing. Adding, dropping or reordering a field changes the digest and invalidates certificates
// already issued.
std::array<std::uint8_t, 32> device_cert_digest(const DeviceCert& cert) {
  Layout layout(cert_domain);
  layout.raw(cert.user_public_key);
  layout.raw(cert.device_public_key);
  layout.text(cert.device_label);
  layout.flag(cert.capabilities.can_own_workspaces);
  layout.flag(cert.capabilities.can_admit_devices);
  layout.flag(cert.capabilities.can_act_as_host);
  layout.flag(cert.capabilities.can_read_all_workspaces);
  layout.number(cert.issued_at_ns);
  // The flag keeps "no expiry" (0, then 0) apart from "expires at 0" (1, then 0).
  layout.flag(cert.expires_at_ns.has_value());
  layout.number(cert.expires_at_ns.value_or(0));
  return layout.digest();
}

// Checks the signature under the user key that the certificate itself carries. The expiry and
// whose key that is are not looked at here, so they are for the caller to judge.
std::expected<void, std::string> verify_device_cert(const DeviceCert& cert) {
  if (!ed25519::verify(cert.user_public_key, device_cert_digest(cert), cert.signature)) {
    return std::unexpected("device certificate signature is invalid");
  }
  return {};
}

// Derives the user's public key from the seed, so the key in the certificate matches the one that
// signs. The certificate is first built with a blank signature, which the digest leaves out, and
// the real one is filled in last.
std::expected<DeviceCert, std::string> issue_device_cert(const std::array<std::uint8_t, 32>& user_seed,
                                                         const Key& device_public_key,
                                                         std::string label,
                                                         DeviceCapabilities capabilities,
                                                         std::uint64_t issued_at_ns,
                                                         std::optional<std::uint64_t> expires_at_ns) {
  auto user_key = ed25519::public_key_of(user_seed);
  if (!user_key) {
    return std::unexpected(user_key.error());
  }
  DeviceCert cert{*user_key, device_public_key, std::move(label), capabilities, issued_at_ns, expires_at_ns, {}};
  auto signature = ed25519::sign(user_seed, device_cert_digest(cert));
  if (!signature) {
    return std::unexpected(signature.error());
  }
  cert.signature = *signature;
  return cert;
}

} // namespace cert

namespace revocation {

std::expected<std::array<std::uint8_t, 32>, std::string> revocation_signing_digest(const RevocationEntry& entry) {
  Layout layout(revocation_domain);
  layout.raw(entry.user_public_key);
  layout.raw(entry.revoked_device_public_key);
  layout.number(entry.revoked_at_ns);
  layout.text(reason_name(entry.reason));
  // A blank signature of full size is part of the signed layout. It is never the entry's own
  // signature, so signer and verifier get the same digest.
  layout.raw(Signature{});
  return layout.digest();
}

std::expected<void, std::string> verify_revocation_entry(const RevocationEntry& entry) {
  auto digest = revocation_signing_digest(entry);
  if (!digest || !ed25519::verify(entry.user_public_key, *digest, entry.signature)) {
    return std::unexpected("revocation signature is invalid");
  }
  return {};
}

} // namespace revocation

namespace persist {

// Stores the pair without comparing them; the caller must pass the public key that belongs to the
// seed, as read_device_key has checked.
DeviceKey::DeviceKey(const std::array<std::uint8_t, 32>& seed, const Key& public_key) : secret(seed), key(public_key) {
}

DeviceKey::~DeviceKey() {
  ed25519::wipe(secret);
}

// Arrays are copied even in a move, so the seed left in the source has to be wiped by hand.
DeviceKey::DeviceKey(DeviceKey&& other) noexcept : secret(other.secret), key(other.key) {
  ed25519::wipe(other.secret);
}

// Expects exactly 64 bytes, 32 of seed and then 32 of public key. A file of the wrong size is not
// refused at once: it runs on through the wiping steps and is reported as damaged at the end.
std::expected<DeviceKey, std::string> read_device_key(const std::filesystem::path& path) {
  std::array<std::uint8_t, 64> bytes{};
  std::string text;
  // One byte more than a key, so that a longer file reads as damaged.
  auto read = stored_file::read_into(path, text, bytes.size() + 1);
  if (!read && !read.error().too_large) {
    return std::unexpected(read.error().message);
  }
  const bool whole = read && text.size() == bytes.size();
  // Copies no more than either side holds; a short file leaves the rest zero, and `whole` is
  // already false.
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size()));
  ::explicit_bzero(text.data(), text.size());
  std::array<std::uint8_t, 32> seed{};
  Key stored{};
  std::memcpy(seed.data(), bytes.data(), seed.size());
  std::memcpy(stored.data(), bytes.data() + seed.size(), stored.size());
  ed25519::wipe(bytes);
  auto derived = ed25519::public_key_of(seed);
  // Deriving the public key again catches changed bytes in either half, which the size alone would
  // not show.
  if (!whole || !derived || *derived != stored) {
    ed25519::wipe(seed);
    return std::unexpected("the device key " + path.string() + " is damaged");
  }
  DeviceKey key(seed, stored);
  ed25519::wipe(seed);
  return key;
}

// Writes the layout read_device_key expects, readable and writable by the owner only. The joined
// buffer is wiped whether or not the write worked; the caller's seed is left for the caller to
// wipe.
std::expected<void, std::string> write_device_key(const std::filesystem::path& path,
                                                  const std::array<std::uint8_t, 32>& seed) {
  auto key = ed25519::public_key_of(seed);
  if (!key) {
    return std::unexpected(key.error());
  }
  std::array<std::uint8_t, 64> bytes{};
  std::memcpy(bytes.data(), seed.data(), seed.size());
  std::memcpy(bytes.data() + seed.size(), key->data(), key->size());
  auto written = atomic_file::write_creating_parent_with_mode(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0600);
  ed25519::wipe(bytes);
  return written;
}

} // namespace persist

} // namespace kavo_user_identity
