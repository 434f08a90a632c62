/*
 * Keeps a folder of user identities: a JSON index with their public keys and, beside it, a key
 * file holding the secret seed for an id that can be a file name. The index is read afresh from
 * disk on each call. Activating, removing and securing go through change_index, which reads the
 * list, applies a change and writes it back; add_identity does its own reading and writing. To
 * sign, a caller resolves the active identity to a key path, loads that into a SigningIdentity and
 * signs digests with it.
 */
#include <runtime_identity/unix.hpp>

#include <atomic_file/atomic_file.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <logging/log.hpp>
#include <secrets/secret_service.hpp>
#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>
#include <xdg/xdg.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

namespace runtime_identity::unix {
namespace {

namespace ed25519 = kavo_user_identity::ed25519;

constexpr mode_t owner_only = 0600;

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    return std::unexpected(std::move(bytes.error().message));
  }
  return std::move(*bytes);
}

// Two lowercase digits per byte, high half first: 0xAF becomes "af". A 32-byte key thus gives the
// 64 characters key_from_hex demands.
std::string key_hex(const PublicKey& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : key) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// Reverses key_hex and takes capital digits too; a wrong length or a character that is no hex
// digit gives nullopt.
std::optional<PublicKey> key_from_hex(const std::string& text) {
  if (text.size() != 64) {
    return std::nullopt;
  }
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    auto byte = std::strtoul(text.substr(i * 2, 2).c_str(), nullptr, 16);
    // strtoul alone is too lenient, reading "+f" as 15 and "zz" as 0, so both characters must be
    // hex digits before the byte is used.
    if (!std::isxdigit(static_cast<unsigned char>(text[i * 2])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i * 2 + 1]))) {
      return std::nullopt;
    }
    key[i] = static_cast<std::uint8_t>(byte);
  }
  return key;
}

// The id goes into the path unchanged, so callers check it with plain_name first.
std::filesystem::path secret_path(const std::filesystem::path& dir, std::string_view id) {
  return dir / (std::string(id) + ".key");
}

// Tells whether an id can serve as a single file name. A slash would lead into another folder, and
// a NUL would cut the path short in system calls.
bool plain_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

constexpr std::string_view fault_service = "identity";
constexpr std::string_view damaged_index = "the identity index is damaged";
constexpr std::string_view unusable_store = "identity store is unavailable";

// A folder that is missing is fine (nothing listed yet); the nearest one that
// exists must be a folder, or nothing can ever be written there.
std::expected<void, std::string> usable_folder(const std::filesystem::path& dir) {
  std::error_code error;
  auto nearest = dir;
  // symlink_status does not follow links, so a dangling link counts as existing and then fails the
  // folder check below, instead of being passed over for its parent.
  while (!std::filesystem::exists(std::filesystem::symlink_status(nearest, error)) && nearest.has_relative_path()) {
    nearest = nearest.parent_path();
  }
  // A missing path may also be reported through `error`; these two codes are expected here, others
  // end the check.
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
    return std::unexpected("the identity folder " + dir.string() + " cannot be used: " + error.message());
  }
  if (!std::filesystem::is_directory(nearest, error)) {
    return std::unexpected("the identity folder " + dir.string() + " cannot be used: " + nearest.string() +
                           " is not a folder");
  }
  return {};
}

// Asks the simulated device for a fault set on this call and returns it as the error. Callers do
// this before touching a file, so a scripted failure leaves the index as it was.
std::expected<void, std::string> scripted(std::string_view call) {
  if (auto fault = sim::device().fault(fault_service, call)) {
    return std::unexpected(*fault);
  }
  return {};
}

// A missing key gives the fallback; a value that is no integer or does not fit gives nullopt. For
// a 16-bit type 65535 passes and 65536 is refused.
template <class Integer>
std::optional<Integer> integer_in(const nlohmann::json& item, const char* key, Integer fallback) {
  auto found = item.find(key);
  if (found == item.end()) {
    return fallback;
  }
  if (!found->is_number_integer()) {
    return std::nullopt;
  }
  // An unsigned JSON number above the signed 64-bit range turns negative in this conversion, so
  // the next check refuses it.
  auto value = found->get<std::int64_t>();
  if (value < 0 || value > std::numeric_limits<Integer>::max()) {
    return std::nullopt;
  }
  return static_cast<Integer>(value);
}

// A protection this library does not know (a newer writer's) reads as one
// whose provider is not available here.
IdentityProtection protection_of(std::uint8_t value) {
  return value <= static_cast<std::uint8_t>(IdentityProtection::ProviderUnavailable)
             ? static_cast<IdentityProtection>(value)
             : IdentityProtection::ProviderUnavailable;
}

// Id and public key are required. When absent, the counts and the protection become 1 and active
// becomes false. A label of the wrong type is ignored, but a wrong type in one of the other fields
// refuses the entry.
std::expected<IdentityEntry, std::string> entry_of(const nlohmann::json& item) {
  if (!item.is_object() || !item.contains("id") || !item["id"].is_string() || !item.contains("public_key") ||
      !item["public_key"].is_string()) {
    return std::unexpected(std::string(damaged_index));
  }
  IdentityEntry entry;
  entry.id = item["id"].get<std::string>();
  auto label = item.find("label");
  if (label != item.end() && label->is_string()) {
    entry.label = label->get<std::string>();
  }
  auto key = key_from_hex(item["public_key"].get<std::string>());
  if (!key) {
    return std::unexpected("the identity index holds a damaged key");
  }
  entry.key_bytes = *key;
  auto first = integer_in<std::uint16_t>(item, "first_count", 1);
  auto second = integer_in<std::uint16_t>(item, "second_count", 1);
  auto protection = integer_in<std::uint8_t>(item, "protection", 1);
  auto active = item.find("active");
  if (!first || !second || !protection || (active != item.end() && !active->is_boolean())) {
    return std::unexpected(std::string(damaged_index));
  }
  entry.first_count = *first;
  entry.second_count = *second;
  entry.active = active != item.end() && active->get<bool>();
  entry.protection = protection_of(*protection);
  return entry;
}

// One bad entry fails the whole list. Skipping it instead would let a caller that writes back what
// it read drop that identity for good.
std::expected<std::vector<IdentityEntry>, std::string> parse_index(const std::string& text) {
  if (text_forms::json_nests_too_deep(text)) {
    return std::unexpected(std::string(damaged_index));
  }
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no object
  // and so fails the next check.
  auto document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object() || !document.contains("identities") || !document["identities"].is_array()) {
    return std::unexpected(std::string(damaged_index));
  }
  std::vector<IdentityEntry> entries;
  for (const auto& item : document["identities"]) {
    auto entry = entry_of(item);
    if (!entry) {
      return std::unexpected(entry.error());
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::string no_identity(std::string_view id) {
  return "there is no identity \"" + std::string(id) + "\"";
}

// Runs `change` on the listed identities and writes the index when it succeeds.
std::expected<void, std::string> change_index(
    const std::filesystem::path& dir,
    std::string_view id,
    const std::function<std::expected<bool, std::string>(std::vector<IdentityEntry>&, IdentityEntry&)>& change) {
  // An unusable folder would otherwise look like an empty list and be reported as an unknown
  // identity.
  if (!usable_folder(dir)) {
    return std::unexpected(std::string(unusable_store));
  }
  auto entries = list_identities(dir);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  auto found = std::ranges::find(*entries, id, &IdentityEntry::id);
  if (found == entries->end()) {
    return std::unexpected(no_identity(id));
  }
  // The second argument refers into the first, so a change that removes entries must finish using
  // it before doing so.
  auto changed = change(*entries, *found);
  if (!changed) {
    return std::unexpected(changed.error());
  }
  // False from the change means there is nothing to save, and the file is left untouched.
  return *changed ? write_index(dir, *entries) : std::expected<void, std::string>{};
}

bool names_identity_root(const char* root) {
  // An empty variable names no folder: it would read the working folder.
  return root != nullptr && *root != '\0';
}

} // namespace

// Lists nothing when the root variable is set, because identity_dir_from_env seeds the default
// identity only in the user's data folder.
std::vector<std::filesystem::path> default_identity_files() {
  if (names_identity_root(std::getenv(identity_root_variable))) {
    return {};
  }
  auto data = xdg::data_home();
  if (!data) {
    return {};
  }
  const auto root = *data / "kavo";
  return kavo_user_identity::default_identity_files(root, root / "identities");
}

// A root named by the environment is used as found and is not seeded, so it may list no
// identities. The user's data folder gets the default identity when its index is missing. Checking
// the folder before seeding reports a bad path as such, not as a failed write.
std::expected<std::filesystem::path, std::string> identity_dir_from_env() {
  if (const char* root = std::getenv(identity_root_variable); names_identity_root(root)) {
    const auto dir = std::filesystem::path(root) / "identities";
    if (auto usable = usable_folder(dir); !usable) {
      return std::unexpected(usable.error());
    }
    return dir;
  }
  auto data = xdg::data_home();
  if (!data) {
    return std::unexpected("the user's data folder is unknown");
  }
  const auto root = *data / "kavo";
  const auto dir = root / "identities";
  if (auto usable = usable_folder(dir); !usable) {
    return std::unexpected(usable.error());
  }
  if (auto seeded = kavo_user_identity::seed_default_identity(root, dir); !seeded) {
    return std::unexpected(seeded.error());
  }
  return dir;
}

// No index means no identities yet and gives an empty list, so a new folder works at once. An
// index that is there but cannot be read or parsed is an error.
std::expected<std::vector<IdentityEntry>, std::string> list_identities(const std::filesystem::path& dir) {
  std::error_code error;
  if (!std::filesystem::exists(dir / index_file_name, error)) {
    return std::vector<IdentityEntry>{};
  }
  auto text = read_bytes(dir / index_file_name);
  if (!text) {
    return std::unexpected(text.error());
  }
  return parse_index(*text);
}

// Replaces the whole index with `entries`; whatever is not in the list is gone from the file. The
// old text is read first, and failing to read it, or to keep a copy of text that does not parse,
// stops the write.
std::expected<void, std::string> write_index(const std::filesystem::path& dir,
                                             const std::vector<IdentityEntry>& entries) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& entry : entries) {
    list.push_back({{"id", entry.id},
                    {"label", entry.label},
                    {"public_key", key_hex(entry.key_bytes)},
                    {"first_count", entry.first_count},
                    {"second_count", entry.second_count},
                    {"active", entry.active},
                    {"protection", static_cast<int>(entry.protection)}});
  }
  nlohmann::ordered_json document = {{"identities", list}};
  const auto path = dir / index_file_name;
  std::error_code error;
  // A missing file and an empty one both come out as an empty string, which needs no copy.
  auto old = std::filesystem::exists(path, error) ? read_bytes(path) : std::string();
  if (!old) {
    return std::unexpected(old.error());
  }
  if (!old->empty()) {
    // change_index and add_identity already stop on an index that does not parse, so this matters
    // to callers that pass a list of their own.
    if (!parse_index(*old)) {
      auto kept = atomic_file::keep_unparsable(path, *old);
      if (!kept) {
        return std::unexpected(kept.error());
      }
      logging::warn_target("kavo::runtime_identity",
                           "runtime_identity::unix",
                           "identity index did not parse; kept a copy before replacing it",
                           {{"path", path.string()}, {"kept", kept->string()}});
    }
  }
  if (auto folder = atomic_file::create_folders(dir); !folder) {
    return folder;
  }
  return atomic_file::write_keeping_mode(path, document.dump(2), owner_only);
}

// One pass turns the chosen identity on and the others off. change_index refuses an unknown id
// beforehand, so a mistyped id cannot leave the list with none active.
std::expected<void, std::string> set_active_identity(const std::filesystem::path& dir, std::string_view id) {
  if (auto fault = scripted("set_active_identity"); !fault) {
    return fault;
  }
  return change_index(
      dir, id, [&](std::vector<IdentityEntry>& entries, IdentityEntry&) -> std::expected<bool, std::string> {
        for (auto& entry : entries) {
          entry.active = entry.id == id;
        }
        return true;
      });
}

// The index is written before the key file is deleted, so a failure in between leaves a stray key
// file, not a listed identity without its secret. An error from the deletion is returned even
// though the identity is no longer listed.
std::expected<void, std::string> remove_identity(const std::filesystem::path& dir, std::string_view id) {
  if (auto fault = scripted("remove_identity"); !fault) {
    return fault;
  }
  auto removed = change_index(
      dir, id, [&](std::vector<IdentityEntry>& entries, IdentityEntry& entry) -> std::expected<bool, std::string> {
        // Apps sign with the active identity; removing it would leave them none.
        if (entry.active) {
          return std::unexpected("the active identity \"" + std::string(id) + "\" cannot be removed");
        }
        // Compares with the captured `id` and not with `entry`, which refers into the list and may
        // be overwritten while entries are erased.
        std::erase_if(entries, [&](const IdentityEntry& listed) { return listed.id == id; });
        return true;
      });
  // add_identity writes no key file for an id that is not a plain name, and a path built from one
  // could point outside the folder, so no deletion is tried.
  if (!removed || !plain_name(id)) {
    return removed;
  }
  std::error_code error;
  // A file that is already gone is not an error for remove, so a missing key does not fail the
  // call.
  std::filesystem::remove(secret_path(dir, id), error);
  if (error) {
    return std::unexpected("the secret of identity \"" + std::string(id) +
                           "\" could not be removed: " + error.message());
  }
  return {};
}

// Changes only an entry marked MigrationRequired, recording the secret service when one is present
// and a private file otherwise. For another protection it returns the current value and does not
// rewrite the index. The result comes out through the captured variable, since change_index
// reports only success or failure.
std::expected<IdentityProtection, std::string> secure_identity(const std::filesystem::path& dir, std::string_view id) {
  if (auto fault = scripted("secure_identity"); !fault) {
    return std::unexpected(fault.error());
  }
  IdentityProtection protection = IdentityProtection::ProviderUnavailable;
  auto secured =
      change_index(dir, id, [&](std::vector<IdentityEntry>&, IdentityEntry& entry) -> std::expected<bool, std::string> {
        if (entry.protection != IdentityProtection::MigrationRequired) {
          protection = entry.protection;
          return false;
        }
        entry.protection =
            secrets::secret_service_present() ? IdentityProtection::SecretService : IdentityProtection::PrivateFile;
        protection = entry.protection;
        return true;
      });
  if (!secured) {
    return std::unexpected(secured.error());
  }
  return protection;
}

// Adds an identity, or replaces the entry with the same id in its place in the list. The public
// key is derived from the seed, so the two belong together. The list is read before the key file
// is written, so a damaged index stops the call before a stored secret is replaced; the index
// follows last, so it does not name a key that failed to be written.
std::expected<IdentityEntry, std::string> add_identity(const std::filesystem::path& dir,
                                                       std::string_view id,
                                                       std::string_view label,
                                                       const std::array<std::uint8_t, 32>& seed,
                                                       bool active) {
  auto key = ed25519::public_key_of(seed);
  if (!key) {
    return std::unexpected(key.error());
  }
  auto entries = list_identities(dir);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  // An id that is no plain name is still listed, but gets no key file; resolve_active_identity
  // refuses such an id.
  if (plain_name(id)) {
    auto secret = atomic_file::write_creating_parent_with_mode(
        secret_path(dir, id), std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()), owner_only);
    if (!secret) {
      return std::unexpected(secret.error());
    }
  }
  IdentityEntry entry{std::string(id), std::string(label), *key, 1, 1, active, IdentityProtection::PrivateFile};
  bool replaced = false;
  for (auto& existing : *entries) {
    if (existing.id == id) {
      existing = entry;
      replaced = true;
    }
  }
  if (!replaced) {
    entries->push_back(entry);
  }
  if (auto written = write_index(dir, *entries); !written) {
    return std::unexpected(written.error());
  }
  return entry;
}

// Gives the key file's path, ready for load_from_path, without checking that the file exists. If
// several entries are marked active, the first in the index counts, as in load.
std::expected<std::filesystem::path, std::string> resolve_active_identity(const std::filesystem::path& dir) {
  auto entries = list_identities(dir);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  for (const auto& entry : *entries) {
    if (entry.active) {
      // The id comes from the index text, so it is checked before it becomes part of a path.
      if (!plain_name(entry.id)) {
        return std::unexpected("the active identity's id is not a valid file name");
      }
      return secret_path(dir, entry.id);
    }
  }
  return std::unexpected("no active identity");
}

// Takes the pair unchecked: the public key must be the one that belongs to this seed, which
// load_from_path ensures by deriving it.
SigningIdentity::SigningIdentity(const std::array<std::uint8_t, 32>& seed, const PublicKey& public_key)
    : secret(seed), key(public_key) {
}

SigningIdentity::~SigningIdentity() {
  ed25519::wipe(secret);
}

// Moving an array copies it, so the source's seed is wiped by hand. The moved-from object must not
// be used to sign.
SigningIdentity::SigningIdentity(SigningIdentity&& other) noexcept : secret(other.secret), key(other.key) {
  ed25519::wipe(other.secret);
}

std::expected<Signature, std::string> SigningIdentity::sign(const Digest& digest) const {
  return ed25519::sign(secret, digest);
}

// Accepts a file of exactly 32 bytes, the bare seed, and derives the public key from it. Both the
// file's text and the local seed are wiped on the ways out that follow their filling, so the seed
// remains only in the returned object.
std::expected<SigningIdentity, std::string> load_from_path(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) {
    return std::unexpected("could not read the signing identity " + bytes.error());
  }
  std::array<std::uint8_t, 32> seed{};
  const bool sized = bytes->size() == seed.size();
  if (sized) {
    std::memcpy(seed.data(), bytes->data(), seed.size());
  }
  // Comes before the size is judged, so the contents of a file of the wrong size are wiped as
  // well.
  ed25519::wipe({reinterpret_cast<std::uint8_t*>(bytes->data()), bytes->size()});
  if (!sized) {
    return std::unexpected("the signing identity " + path.string() + " is damaged");
  }
  auto key = ed25519::public_key_of(seed);
  if (!key) {
    ed25519::wipe(seed);
    return std::unexpected(key.error());
  }
  SigningIdentity identity(seed, *key);
  ed25519::wipe(seed);
  // Returning moves `identity` into the result, and the move constructor wipes the local copy.
  return identity;
}

// Answers from the index alone and does not open the active identity's key file, so it can succeed
// where load_from_path would fail. An empty label is replaced by the id.
std::expected<IdentityInfo, std::string> load() {
  auto dir = identity_dir_from_env();
  if (!dir) {
    return std::unexpected(dir.error());
  }
  auto entries = list_identities(*dir);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  for (const auto& entry : *entries) {
    if (entry.active) {
      return IdentityInfo{entry.label.empty() ? entry.id : entry.label, entry.key_bytes};
    }
  }
  return std::unexpected("no active identity");
}

} // namespace runtime_identity::unix
