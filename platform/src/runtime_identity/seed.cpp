/*
 * Creates the default "personal" identity, with its user key, three device certificates and this
 * device's key, when the identity folder has no index yet. Seeds are computed from small tags and
 * the issue time is constant, so each run produces the same keys and certificates. Keys,
 * certificates and the fleet text are made in memory first; then the device key, the fleet file
 * and finally the index are written. A run that stops halfway therefore leaves no index, and the
 * next one writes the same contents again.
 */
#include <atomic_file/atomic_file.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <runtime_identity/unix.hpp>

namespace kavo_user_identity {
namespace {

using Seed = std::array<std::uint8_t, 32>;

constexpr std::string_view default_id = "personal";
constexpr std::string_view default_label = "Personal";
// 2026-01-05, so the seeded certificates are the same in every process.
constexpr std::uint64_t issued_at_ns = 1'767'571'200'000'000'000ULL;

// Each byte is tag * 31 + i * 7 + 1, cut to 8 bits. Tag 1 starts 32, 39, 46; for tag 4 the last
// byte is 342, stored as 86.
Seed fixed_seed(std::uint8_t tag) {
  Seed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) {
    seed[i] = static_cast<std::uint8_t>(tag * 31 + i * 7 + 1);
  }
  return seed;
}

struct SeededDevice {
  std::uint8_t tag;
  const char* label;
  DeviceCapabilities capabilities;
};

// Tag 1 is taken by the user's seed, so device tags start at 2 and must differ from each other.
// Tag 2 is also the seed written to this device's key file, so its entry has to stay.
constexpr SeededDevice seeded_devices[] = {
    {2, "This laptop", {true, true, false, false}},
    {3, "Travel laptop", {true, false, false, false}},
    {4, "Home server", {true, true, true, true}},
};

std::filesystem::path device_key_file(const std::filesystem::path& identity_root) {
  return identity_root / "device-private" / "keypair.bin";
}

std::filesystem::path fleet_file(const std::filesystem::path& identity_dir) {
  return identity_dir / "fleets" / (std::string(default_id) + ".json");
}

} // namespace

// Must name the same files that seed_default_identity writes, including the user's key, which
// add_identity stores as the id plus ".key". The device key lies under the root, the others under
// the identity folder.
std::vector<std::filesystem::path> default_identity_files(const std::filesystem::path& identity_root,
                                                          const std::filesystem::path& identity_dir) {
  return {device_key_file(identity_root),
          fleet_file(identity_dir),
          identity_dir / (std::string(default_id) + ".key"),
          identity_dir / runtime_identity::unix::index_file_name};
}

std::expected<void, std::string> seed_default_identity(const std::filesystem::path& identity_root,
                                                       const std::filesystem::path& identity_dir) {
  std::error_code error;
  // An existing index ends the call, so a user's own changes are not overwritten.
  if (std::filesystem::exists(identity_dir / runtime_identity::unix::index_file_name, error)) {
    return {};
  }
  const auto user_seed = fixed_seed(1);
  StoredFleet fleet{1, std::string(default_id), {}, {}};
  for (const auto& device : seeded_devices) {
    auto key = ed25519::public_key_of(fixed_seed(device.tag));
    if (!key) {
      return std::unexpected(key.error());
    }
    auto cert = cert::issue_device_cert(user_seed, *key, device.label, device.capabilities, issued_at_ns, std::nullopt);
    if (!cert) {
      return std::unexpected(cert.error());
    }
    fleet.certificates.push_back(std::move(*cert));
  }
  auto text = fleet_text(fleet);
  if (!text) {
    return std::unexpected(text.error());
  }
  if (auto key = persist::write_device_key(device_key_file(identity_root), fixed_seed(2)); !key) {
    return key;
  }
  if (auto written = atomic_file::write_creating_parent_with_mode(fleet_file(identity_dir), *text, 0600); !written) {
    return written;
  }
  // The index last: it is what tells a seeded folder.
  auto added = runtime_identity::unix::add_identity(identity_dir, default_id, default_label, user_seed, true);
  if (!added) {
    return std::unexpected(added.error());
  }
  return {};
}

} // namespace kavo_user_identity
