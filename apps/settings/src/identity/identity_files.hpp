#pragma once
// The identity files under the identity root, the active signing identity and
// this device's public key. Nothing is cached: every call reads again.

#include "identity/identity_error.hpp"

#include <runtime_identity/unix.hpp>

#include <array>
#include <cstdint>
#include <filesystem>

namespace settings {

struct IdentityPaths {
  std::filesystem::path user_public_key;
  std::filesystem::path user_private_key;
  std::filesystem::path device_key_pair;
  std::filesystem::path device_certificate;
};

using IdentitySummary = runtime_identity::unix::IdentitySummary;

struct ActiveIdentity {
  std::filesystem::path directory;
  IdentitySummary identity;
};

inline constexpr std::string_view no_active_identity = "no active identity";

IdentityPaths identity_file_paths(std::filesystem::path root);

// The identity folder and the first identity listed as active.
IdentityResult<ActiveIdentity> active_identity_id();

// The public half of this device's key pair; the pair is wiped before return.
IdentityResult<std::array<std::uint8_t, 32>> load_device_signing_key();

} // namespace settings
