/*
 * Builds the paths of the identity files, finds the active signing identity and reads this
 * device's public key. The key is looked up under the identity root, while the active identity
 * comes from the folder that the identity library finds through the environment. Failures of these
 * calls become `other` errors that keep the original text.
 */
#include "identity/identity_files.hpp"

#include "identity/identity_root.hpp"

#include <kavo_user_identity/fleet.hpp>

namespace settings {

IdentityPaths identity_file_paths(std::filesystem::path root) {
  return IdentityPaths{
      root / "user-identity" / "pubkey.bin",
      root / "user-identity" / "privkey.bin",
      root / "device-private" / "keypair.bin",
      root / "device" / "cert.bin",
  };
}

IdentityResult<ActiveIdentity> active_identity_id() {
  auto directory = runtime_identity::unix::identity_dir_from_env();
  if (!directory) {
    return identity_error(IdentityErrorKind::other, directory.error());
  }
  auto identities = runtime_identity::unix::list_identities(*directory);
  if (!identities) {
    return identity_error(IdentityErrorKind::other, identities.error());
  }
  // An empty list and a list without an active entry both end in `not_found`, the one kind here
  // that is not `other`.
  for (auto& identity : *identities) {
    if (identity.active) {
      return ActiveIdentity{*directory, std::move(identity)};
    }
  }
  return identity_error(IdentityErrorKind::not_found, std::string(no_active_identity));
}

IdentityResult<std::array<std::uint8_t, 32>> load_device_signing_key() {
  const auto root = identity_root();
  if (!root) {
    return identity_error(IdentityErrorKind::other, root.error());
  }
  const auto paths = identity_file_paths(*root);
  auto pair = kavo_user_identity::persist::read_device_key(paths.device_key_pair);
  if (!pair) {
    return identity_error(IdentityErrorKind::other, pair.error());
  }
  // The pair wipes its secret half when it goes out of scope here.
  return pair->public_key();
}

} // namespace settings
