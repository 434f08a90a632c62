#pragma once
// The secret vault: the saved credentials of the external accounts, one
// record per account id, in one encrypted file "vault.enc" in the vault
// folder. The file is AES-256-GCM under a key that never leaves the device;
// no file ever holds a secret in plain text.
//
// The key is an owner-only key file beside the vault, made once and never
// replaced, so vault bytes that an account change journal puts back stay
// readable.

#include <nlohmann/json.hpp>
#include <secrets/secret_text.hpp>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace accounts::vault {

// The vault file and its key under a configuration root.
std::filesystem::path vault_path_in(const std::filesystem::path& root);
std::filesystem::path vault_key_path_in(const std::filesystem::path& root);

// One saved credential: the secret, and fields of the vault's own that
// callers carry along unchanged when they put a record back.
struct SecretRecord {
  secrets::SecretText secret;
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();

  SecretRecord clone() const { return SecretRecord{secrets::SecretText(secret.view()), fields}; }
};

class SecretVault {
public:
  // The vault of the configuration root. Never fails: a vault that cannot be
  // read, decrypted or decoded opens empty and remembers why, so that `get`
  // finds nothing and `try_save` refuses to write over what it still holds.
  static SecretVault open();
  static SecretVault open_in(const std::filesystem::path& root);

  const SecretRecord* get(std::string_view id) const;
  void put(std::string_view id, SecretRecord record);
  // The removed record; none when the id had none.
  std::optional<SecretRecord> remove(std::string_view id);

  // Encrypts the records under a fresh nonce and replaces the file (0600,
  // atomically). Refused without a configuration root, for a vault that
  // could not be read, and when the device fails "accounts.vault.save".
  std::expected<void, std::string> try_save() const;

  // True when the vault works on its owner-only local key file because the
  // session has no Secret Service to hold the key.
  bool uses_local_key() const { return local_key; }
  // Why the stored vault could not be read, if it could not.
  const std::optional<std::string>& load_error() const { return unreadable; }

private:
  std::optional<std::filesystem::path> root;
  std::map<std::string, SecretRecord, std::less<>> records;
  std::optional<std::string> unreadable;
  bool local_key = true;
};

} // namespace accounts::vault
