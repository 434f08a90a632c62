#pragma once
// Checks a password record the device stores ({"algorithm": "pbkdf2-sha256",
// "salt", "hash" in hex, "iterations"}) with OpenSSL directly, apart from the
// code that wrote it.

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace kavo_test {

inline std::vector<unsigned char> from_hex(const std::string& text) {
  std::vector<unsigned char> bytes;
  for (std::size_t index = 0; index + 1 < text.size(); index += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(index, 2), nullptr, 16)));
  }
  return bytes;
}

// Whether the stored record verifies the candidate.
inline bool password_verifies(const nlohmann::ordered_json& record, const std::string& candidate) {
  if (!record.is_object() || record.value("algorithm", "") != "pbkdf2-sha256") {
    return false;
  }
  auto salt = from_hex(record["salt"].get<std::string>());
  auto expected = from_hex(record["hash"].get<std::string>());
  std::vector<unsigned char> hash(expected.size());
  PKCS5_PBKDF2_HMAC(candidate.data(),
                    static_cast<int>(candidate.size()),
                    salt.data(),
                    static_cast<int>(salt.size()),
                    record["iterations"].get<int>(),
                    EVP_sha256(),
                    static_cast<int>(hash.size()),
                    hash.data());
  return !expected.empty() && hash == expected;
}

} // namespace kavo_test
