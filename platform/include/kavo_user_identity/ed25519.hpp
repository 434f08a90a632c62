#pragma once
// Ed25519 and SHA-256 as the identity library uses them.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kavo_user_identity::ed25519 {

using Seed = std::array<std::uint8_t, 32>;
using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

std::expected<PublicKey, std::string> public_key_of(const Seed& seed);
std::expected<Signature, std::string> sign(const Seed& seed, std::span<const std::uint8_t> message);
bool verify(const PublicKey& key, std::span<const std::uint8_t> message, const Signature& signature);
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

// Clears secret bytes in a way the compiler keeps.
void wipe(std::span<std::uint8_t> bytes);

} // namespace kavo_user_identity::ed25519
