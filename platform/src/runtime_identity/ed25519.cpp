/*
 * Derives Ed25519 public keys, signs and verifies, and computes SHA-256, by calling OpenSSL
 * through the function table that openssl_library::crypto() hands out. Each operation fetches that
 * table first; when it cannot be had, deriving and signing return an error and verifying returns
 * false. OpenSSL objects live in unique_ptr handles whose deleters call back into the same table.
 */
#include <kavo_user_identity/ed25519.hpp>

#include <openssl_library/openssl_library.hpp>

#include <string.h>

#include <memory>

namespace kavo_user_identity::ed25519 {
namespace {

using openssl_library::Crypto;

// The deleter carries the table it must free through, so the table has to outlive the handle.
// unique_ptr skips the deleter for a null key, so a failed creation needs no special care.
struct KeyFree {
  const Crypto* library;
  void operator()(EVP_PKEY* key) const { library->key_free(key); }
};
struct ContextFree {
  const Crypto* library;
  void operator()(EVP_MD_CTX* context) const { library->md_context_free(context); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextHandle = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// OpenSSL takes the 32-byte seed itself as the raw private key. The handle is null when it
// refuses, which callers must check.
KeyHandle private_key(const Crypto& library, const Seed& seed) {
  return KeyHandle(library.raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), KeyFree{&library});
}

} // namespace

std::expected<PublicKey, std::string> public_key_of(const Seed& seed) {
  auto library = openssl_library::crypto();
  if (!library) {
    return std::unexpected("the Ed25519 key could not be derived: " + library.error());
  }
  auto key = private_key(**library, seed);
  PublicKey out{};
  // Goes in as the room available and comes back as the bytes written, so a short result can be
  // refused.
  std::size_t length = out.size();
  if (!key || (*library)->get_raw_public_key(key.get(), out.data(), &length) != 1 || length != out.size()) {
    return std::unexpected("the Ed25519 key could not be derived");
  }
  return out;
}

std::expected<Signature, std::string> sign(const Seed& seed, std::span<const std::uint8_t> message) {
  auto library = openssl_library::crypto();
  if (!library) {
    return std::unexpected("the Ed25519 signature could not be made: " + library.error());
  }
  const Crypto& c = **library;
  auto key = private_key(c, seed);
  ContextHandle context(c.md_context_new(), ContextFree{&c});
  Signature out{};
  std::size_t length = out.size();
  // The digest type stays null because Ed25519 does its own hashing, and the message must go in as
  // one call. The order of the tests keeps null handles from reaching OpenSSL.
  if (!key || !context || c.digest_sign_init(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      c.digest_sign(context.get(), out.data(), &length, message.data(), message.size()) != 1 || length != out.size()) {
    return std::unexpected("the Ed25519 signature could not be made");
  }
  return out;
}

bool verify(const PublicKey& key, std::span<const std::uint8_t> message, const Signature& signature) {
  auto library = openssl_library::crypto();
  if (!library) {
    return false;
  }
  const Crypto& c = **library;
  KeyHandle handle(c.raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), KeyFree{&c});
  ContextHandle context(c.md_context_new(), ContextFree{&c});
  // Only 1 means a match; 0 and negative results both count as not verified.
  return handle && context && c.digest_verify_init(context.get(), nullptr, nullptr, nullptr, handle.get()) == 1 &&
         c.digest_verify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  // Without OpenSSL the digest is all zeros, which no signature verifies.
  std::array<std::uint8_t, 32> out{};
  if (auto library = openssl_library::crypto()) {
    unsigned int length = 0;
    (*library)->digest(bytes.data(), bytes.size(), out.data(), &length, (*library)->sha256(), nullptr);
  }
  return out;
}

// explicit_bzero is used because a plain memset on memory that is not read again may be optimized
// away.
void wipe(std::span<std::uint8_t> bytes) {
  ::explicit_bzero(bytes.data(), bytes.size());
}

} // namespace kavo_user_identity::ed25519
