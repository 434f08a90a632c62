#include <kavo_user_identity/ed25519.hpp>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace kavo_user_identity::ed25519 {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextHandle = std::unique_ptr<EVP_MD_CTX, ContextFree>;

KeyHandle private_key(const Seed& seed) {
  return KeyHandle(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

} // namespace

std::expected<PublicKey, std::string> public_key_of(const Seed& seed) {
  auto key = private_key(seed);
  PublicKey out{};
  std::size_t length = out.size();
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != out.size()) {
    return std::unexpected("the Ed25519 key could not be derived");
  }
  return out;
}

std::expected<Signature, std::string> sign(const Seed& seed, std::span<const std::uint8_t> message) {
  auto key = private_key(seed);
  ContextHandle context(EVP_MD_CTX_new());
  Signature out{};
  std::size_t length = out.size();
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), out.data(), &length, message.data(), message.size()) != 1 || length != out.size()) {
    return std::unexpected("the Ed25519 signature could not be made");
  }
  return out;
}

bool verify(const PublicKey& key, std::span<const std::uint8_t> message, const Signature& signature) {
  KeyHandle handle(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  ContextHandle context(EVP_MD_CTX_new());
  return handle && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, handle.get()) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

void wipe(std::span<std::uint8_t> bytes) {
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

} // namespace kavo_user_identity::ed25519
