/*
 * Keeps secrets in memory, keyed by id, and stores them as one AES-256-GCM encrypted file beside a
 * separate file holding the 32-byte key. Opening reads the file, loads the key, decrypts and
 * decodes; saving encodes the records, encrypts them and writes the whole file again. A failure
 * while opening is not returned: it is kept in `unreadable`, which makes later saves refuse, so a
 * vault that could not be read is not replaced by an empty one. `put` and `remove` change memory
 * only, so a change reaches the disk through `try_save`. The key is made by the first save, not by
 * opening.
 */
#include <accounts/vault.hpp>

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>
#include <atomic_file/atomic_file.hpp>
#include <secrets/secret_service.hpp>
#include <sim/device_store.hpp>
#include <text_forms/errno_text.hpp>

#include "store_file.hpp"

#include <openssl_library/openssl_library.hpp>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace accounts::vault {
namespace {

constexpr std::string_view magic = "KVV1";
constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

using Key = std::array<unsigned char, key_size>;

// Bytes that held a secret are zeroed before they are let go.
struct WipedBytes {
  std::string bytes;
  ~WipedBytes() { secrets::SecretText::wipe_string(bytes); }
};
// The destructor runs on each way out of a function, so callers can return early without wiping
// the key by hand.
struct WipedKey {
  Key key{};
  ~WipedKey() { ::explicit_bzero(key.data(), key.size()); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(openssl_library::Crypto::cipher_context_free)>;

// Writes four bytes, highest first, whatever the machine's own byte order: 300 becomes 00 00 01
// 2c. `take_piece` reads them back in the same order.
void append_u32(std::string& out, std::size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

// The length goes in front, so a piece may hold any bytes, newlines and zeros included, without
// escaping.
void append_piece(std::string& out, std::string_view piece) {
  append_u32(out, piece.size());
  out.append(piece);
}

// Takes one length-prefixed piece off the front of `rest`.
std::optional<std::string_view> take_piece(std::string_view& rest) {
  if (rest.size() < 4) {
    return std::nullopt;
  }
  std::size_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The cast to unsigned matters where `char` is signed: a byte such as 0xc8 would otherwise
    // widen to a negative number and set all the higher bits of the length.
    length = (length << 8) | static_cast<unsigned char>(rest[i]);
  }
  rest.remove_prefix(4);
  // The length comes from the data, so it is checked against what is left. By now the prefix is
  // already gone from `rest`, so after a failure the caller must stop and not try again.
  if (rest.size() < length) {
    return std::nullopt;
  }
  auto piece = rest.substr(0, length);
  rest.remove_prefix(length);
  return piece;
}

// Tells a key that cannot be read from one that is missing and one of the wrong length. On success
// the result is still key material, and the caller has to wipe it.
std::expected<std::string, std::string> read_key_file(const std::filesystem::path& path) {
  auto text = store_file::read(path);
  if (!text) {
    return std::unexpected("the vault key could not be read: " + text.error());
  }
  if (!*text) {
    return std::unexpected(std::string("the vault key is missing"));
  }
  if ((*text)->size() != key_size) {
    secrets::SecretText::wipe_string(**text);
    return std::unexpected(std::string("the vault key is damaged"));
  }
  return std::move(**text);
}

// `key` is written only on success. `read_key_file` lets through exactly 32 bytes, so the copy
// fills the array and cannot run past it.
std::expected<void, std::string> load_key(const std::filesystem::path& path, Key& key) {
  auto text = read_key_file(path);
  if (!text) {
    return std::unexpected(text.error());
  }
  std::copy(text->begin(), text->end(), key.begin());
  secrets::SecretText::wipe_string(*text);
  return {};
}

// Makes the key once: written to a private temporary file and linked into
// place, so two processes never both install one, and a key in place is
// never replaced.
std::expected<void, std::string> load_or_create_key(const std::filesystem::path& path, Key& key) {
  // A key already in place takes this short way. The check is only a shortcut: if another process
  // installs a key right after it, the link below fails and that key is used.
  if (std::error_code ec; std::filesystem::exists(path, ec)) {
    return load_key(path, key);
  }
  if (auto folder = atomic_file::create_folders(path.parent_path()); !folder) {
    return std::unexpected(folder.error());
  }
  Key fresh{};
  auto crypto = openssl_library::crypto();
  if (!crypto || (*crypto)->random_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
    return std::unexpected(std::string("no random bytes for the vault key"));
  }
  // The temporary file sits in the key's own folder because a hard link cannot cross file systems.
  // `mkstemp` replaces the six X's in this buffer with the name it picked.
  std::string temp = (path.parent_path() / ".vault.key.XXXXXX").string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    ::explicit_bzero(fresh.data(), fresh.size());
    return std::unexpected("the vault key could not be made: " + text_forms::errno_text(errno));
  }
  ::fchmod(fd, 0600);
  // A short write counts as a failure, and the bytes are synced before the link, so the final name
  // is not given to a key that is only partly written.
  const bool written =
      ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && ::fsync(fd) == 0;
  ::close(fd);
  ::explicit_bzero(fresh.data(), fresh.size());
  // `link` fails with EEXIST when the name is taken, where a rename would silently replace the
  // other key and leave a vault sealed with it unopenable.
  int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
  // Saved now because `close` came before it and `unlink` comes after it, and the latter may
  // change errno.
  int link_error = errno;
  ::unlink(temp.c_str());
  // EEXIST is not an error here: another process made the key first. After a failed write no link
  // was tried, so the message uses EIO in place of a link error.
  if (!written || (linked != 0 && link_error != EEXIST)) {
    return std::unexpected("the vault key could not be made: " + text_forms::errno_text(written ? link_error : EIO));
  }
  // Read back from the path rather than taken from `fresh`, since the installed key may be the
  // other process's.
  return load_key(path, key);
}

// Seals `plain` under a new random nonce and fills `out` with the complete file contents. `out` is
// left alone on failure.
std::expected<void, std::string> encrypt(const Key& key, std::string_view plain, std::string& out) {
  auto crypto = openssl_library::crypto();
  if (!crypto) {
    return std::unexpected("the vault could not be encrypted: " + crypto.error());
  }
  const openssl_library::Crypto& c = **crypto;
  std::array<unsigned char, nonce_size> nonce{};
  // Each call draws its own nonce. Using one nonce twice with the same key breaks GCM: it reveals
  // how the two plaintexts differ and lets tags be forged.
  if (c.random_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
    return std::unexpected(std::string("no random bytes for the vault"));
  }
  CipherContext context(c.cipher_context_new(), c.cipher_context_free);
  // GCM adds no padding, so the ciphertext is exactly as long as the plaintext.
  std::string cipher(plain.size(), '\0');
  std::array<unsigned char, tag_size> tag{};
  int length = 0;
  int final_length = 0;
  auto* cipher_bytes = reinterpret_cast<unsigned char*>(cipher.data());
  // The steps must run in this order, and && stops at the first that fails. The update with a null
  // output feeds the magic in as associated data: it is covered by the tag but not encrypted. The
  // second update overwrites `length`, so the final step starts after the ciphertext. The tag
  // exists only once the final step is done.
  const bool sealed = context &&
                      c.encrypt_init(context.get(), c.aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
                      c.encrypt_update(context.get(),
                                       nullptr,
                                       &length,
                                       reinterpret_cast<const unsigned char*>(magic.data()),
                                       static_cast<int>(magic.size())) == 1 &&
                      c.encrypt_update(context.get(),
                                       cipher_bytes,
                                       &length,
                                       reinterpret_cast<const unsigned char*>(plain.data()),
                                       static_cast<int>(plain.size())) == 1 &&
                      c.encrypt_final(context.get(), cipher_bytes + length, &final_length) == 1 &&
                      c.cipher_context_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tag_size, tag.data()) == 1;
  if (!sealed) {
    return std::unexpected(std::string("the vault could not be encrypted"));
  }
  // The layout is magic, nonce, ciphertext, tag, or 4 + 12 + n + 16 bytes, so a vault with no
  // records takes 32. `decrypt` cuts at the same offsets, and a change here has to be made there
  // too.
  out.assign(magic);
  out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  out.append(cipher);
  out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  return {};
}

// Reverses `encrypt`. On failure `plain` may hold bytes that were never authenticated, so it must
// not be used unless the call succeeds.
std::expected<void, std::string> decrypt(const Key& key, std::string_view file, std::string& plain) {
  // 32 bytes is the shortest valid file, with an empty ciphertext. Checking the size first also
  // keeps the subtraction below from wrapping around.
  if (file.size() < magic.size() + nonce_size + tag_size || file.substr(0, magic.size()) != magic) {
    return std::unexpected(std::string("the vault file is not a vault"));
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(file.data() + magic.size());
  auto cipher = file.substr(magic.size() + nonce_size, file.size() - magic.size() - nonce_size - tag_size);
  std::array<unsigned char, tag_size> tag{};
  std::copy_n(file.end() - tag_size, tag_size, tag.begin());
  auto crypto = openssl_library::crypto();
  if (!crypto) {
    return std::unexpected("the vault could not be decrypted: " + crypto.error());
  }
  const openssl_library::Crypto& c = **crypto;
  CipherContext context(c.cipher_context_new(), c.cipher_context_free);
  plain.assign(cipher.size(), '\0');
  int length = 0;
  int final_length = 0;
  auto* plain_bytes = reinterpret_cast<unsigned char*>(plain.data());
  // The magic has to be fed in exactly as in `encrypt`, or the tag will not match. The expected
  // tag is set before the final step, which compares it and fails for a wrong key or an altered
  // file; until then the decrypted bytes prove nothing.
  const bool opened = context && c.decrypt_init(context.get(), c.aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
                      c.decrypt_update(context.get(),
                                       nullptr,
                                       &length,
                                       reinterpret_cast<const unsigned char*>(magic.data()),
                                       static_cast<int>(magic.size())) == 1 &&
                      c.decrypt_update(context.get(),
                                       plain_bytes,
                                       &length,
                                       reinterpret_cast<const unsigned char*>(cipher.data()),
                                       static_cast<int>(cipher.size())) == 1 &&
                      c.cipher_context_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) == 1 &&
                      c.decrypt_final(context.get(), plain_bytes + length, &final_length) == 1;
  if (!opened) {
    return std::unexpected(std::string("the vault could not be decrypted"));
  }
  return {};
}

std::expected<void, std::string> decode_records(std::string_view plain,
                                                std::map<std::string, SecretRecord, std::less<>>& records) {
  // Each round takes three pieces in the order `try_save` writes them: id, secret, fields as JSON.
  // A missing piece makes the ones after it empty too, so one test on `fields` covers all three.
  while (!plain.empty()) {
    auto id = take_piece(plain);
    auto secret = id ? take_piece(plain) : std::nullopt;
    auto fields = secret ? take_piece(plain) : std::nullopt;
    if (!fields) {
      return std::unexpected(std::string("the vault's records are damaged"));
    }
    auto parsed = store_file::parse(*fields);
    if (!parsed || !parsed->is_object()) {
      return std::unexpected(std::string("the vault's records are damaged"));
    }
    // If an id occurs twice the later record wins. Records taken before a damaged one stay in the
    // map, and `open_in` clears them.
    records.insert_or_assign(std::string(*id), SecretRecord{secrets::SecretText(*secret), std::move(*parsed)});
  }
  return {};
}

} // namespace

std::filesystem::path vault_path_in(const std::filesystem::path& root) {
  return vault_dir_in(root) / "vault.enc";
}

std::filesystem::path vault_key_path_in(const std::filesystem::path& root) {
  return vault_dir_in(root) / "vault.key";
}

// Without a config root the vault starts empty and works in memory, but `try_save` reports that
// there is no config dir.
SecretVault SecretVault::open() {
  if (auto root = config_root()) {
    return open_in(*root);
  }
  SecretVault vault;
  vault.local_key = !secrets::secret_service_present();
  return vault;
}

// Returns a vault in any case; a caller learns of a failure from `unreadable`, not from the return
// value.
SecretVault SecretVault::open_in(const std::filesystem::path& root) {
  SecretVault vault;
  vault.root = root;
  vault.local_key = !secrets::secret_service_present();
  auto file = store_file::read(vault_path_in(root));
  if (!file) {
    vault.unreadable = "the credential vault could not be read: " + file.error();
    return vault;
  }
  // No file yet is the normal first start: the vault is empty and, as `unreadable` stays unset, it
  // may be saved.
  if (!*file) {
    return vault;
  }
  WipedKey key;
  // Loads the key but does not create one: a new key could not open a file sealed with another.
  if (auto loaded = load_key(vault_key_path_in(root), key.key); !loaded) {
    vault.unreadable = loaded.error();
    return vault;
  }
  WipedBytes plain;
  auto opened = decrypt(key.key, **file, plain.bytes);
  if (opened) {
    opened = decode_records(plain.bytes, vault.records);
  }
  // Covers failures of both decryption and decoding. A half-decoded set is dropped so that nobody
  // takes it for the whole vault.
  if (!opened) {
    vault.records.clear();
    vault.unreadable = opened.error();
  }
  return vault;
}

// The pointer leads into the map. It stays good while other ids are added or removed, but not once
// this id is removed or the vault is gone.
const SecretRecord* SecretVault::get(std::string_view id) const {
  auto found = records.find(id);
  return found == records.end() ? nullptr : &found->second;
}

void SecretVault::put(std::string_view id, SecretRecord record) {
  records.insert_or_assign(std::string(id), std::move(record));
}

std::optional<SecretRecord> SecretVault::remove(std::string_view id) {
  auto found = records.find(id);
  if (found == records.end()) {
    return std::nullopt;
  }
  // The record is moved out before the erase, which destroys the map's entry.
  std::optional<SecretRecord> removed(std::move(found->second));
  records.erase(found);
  return removed;
}

// The cheap refusals come first, so a save that is not allowed creates neither a folder nor a key.
std::expected<void, std::string> SecretVault::try_save() const {
  if (!root) {
    return std::unexpected(std::string("no config dir"));
  }
  if (unreadable) {
    return std::unexpected("refusing to overwrite the credential vault, which could not be read: " + *unreadable);
  }
  if (auto fault = sim::device().fault("accounts", "vault.save")) {
    return std::unexpected(*fault);
  }
  WipedKey key;
  if (auto loaded = load_or_create_key(vault_key_path_in(*root), key.key); !loaded) {
    return std::unexpected(loaded.error());
  }
  std::vector<std::string> fields;
  std::size_t size = 0;
  for (const auto& [id, record] : records) {
    // The fields are turned to text first because their length is needed for the reservation.
    // Invalid UTF-8 is replaced instead of making `dump` throw.
    fields.push_back(record.fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // 12 is three length prefixes of 4 bytes. An id of 5 bytes, a secret of 20 and fields of 2
    // take 12 + 5 + 20 + 2 = 39.
    size += 12 + id.size() + record.secret.view().size() + fields.back().size();
  }
  // Reserved whole, so no copy of the secrets is left behind by a regrowth.
  WipedBytes plain;
  plain.bytes.reserve(size);
  // Both loops walk the unchanged map in the same order, so `index` pairs each record with its own
  // text.
  std::size_t index = 0;
  for (const auto& [id, record] : records) {
    append_piece(plain.bytes, id);
    append_piece(plain.bytes, record.secret.view());
    append_piece(plain.bytes, fields[index++]);
  }
  std::string sealed;
  if (auto encrypted = encrypt(key.key, plain.bytes, sealed); !encrypted) {
    return encrypted;
  }
  return atomic_file::write_creating_parent_with_mode(vault_path_in(*root), sealed, 0600);
}

} // namespace accounts::vault
