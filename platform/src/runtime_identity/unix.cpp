#include <runtime_identity/unix.hpp>

#include <atomic_file/atomic_file.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <xdg/xdg.hpp>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace runtime_identity::unix {
namespace {

namespace ed25519 = kavo_user_identity::ed25519;

constexpr mode_t owner_only = 0600;

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  }
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string key_hex(const PublicKey& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : key) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::optional<PublicKey> key_from_hex(const std::string& text) {
  if (text.size() != 64) {
    return std::nullopt;
  }
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    auto byte = std::strtoul(text.substr(i * 2, 2).c_str(), nullptr, 16);
    if (!std::isxdigit(static_cast<unsigned char>(text[i * 2])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i * 2 + 1]))) {
      return std::nullopt;
    }
    key[i] = static_cast<std::uint8_t>(byte);
  }
  return key;
}

std::filesystem::path secret_path(const std::filesystem::path& dir, std::string_view id) {
  return dir / (std::string(id) + ".key");
}

bool plain_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

} // namespace

std::expected<std::filesystem::path, std::string> identity_dir_from_env() {
  if (const char* root = std::getenv(identity_root_variable)) {
    return std::filesystem::path(root) / "identities";
  }
  auto data = xdg::data_home();
  if (!data) {
    return std::unexpected("the user's data folder is unknown");
  }
  const auto root = *data / "kavo";
  const auto dir = root / "identities";
  if (auto seeded = kavo_user_identity::seed_default_identity(root, dir); !seeded) {
    return std::unexpected(seeded.error());
  }
  return dir;
}

std::expected<std::vector<IdentityEntry>, std::string> list_identities(const std::filesystem::path& dir) {
  std::error_code error;
  if (!std::filesystem::exists(dir / index_file_name, error)) {
    return std::vector<IdentityEntry>{};
  }
  auto text = read_bytes(dir / index_file_name);
  if (!text) {
    return std::unexpected(text.error());
  }
  auto document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object() || !document.contains("identities") || !document["identities"].is_array()) {
    return std::unexpected("the identity index is damaged");
  }
  std::vector<IdentityEntry> entries;
  try {
    for (const auto& item : document["identities"]) {
      IdentityEntry entry;
      entry.id = item.at("id").get<std::string>();
      entry.label = item.value("label", std::string());
      auto key = key_from_hex(item.at("public_key").get<std::string>());
      if (!key) {
        return std::unexpected("the identity index holds a damaged key");
      }
      entry.key_bytes = *key;
      entry.first_count = item.value("first_count", std::uint16_t{1});
      entry.second_count = item.value("second_count", std::uint16_t{1});
      entry.active = item.value("active", false);
      entry.protection = static_cast<IdentityProtection>(item.value("protection", std::uint8_t{1}));
      entries.push_back(std::move(entry));
    }
  } catch (const nlohmann::json::exception&) {
    return std::unexpected("the identity index is damaged");
  }
  return entries;
}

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
  return atomic_file::write_creating_parent_with_mode(dir / index_file_name, document.dump(2), owner_only);
}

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

std::expected<std::filesystem::path, std::string> resolve_active_identity(const std::filesystem::path& dir) {
  auto entries = list_identities(dir);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  for (const auto& entry : *entries) {
    if (entry.active) {
      if (!plain_name(entry.id)) {
        return std::unexpected("the active identity's id is not a valid file name");
      }
      return secret_path(dir, entry.id);
    }
  }
  return std::unexpected("no active identity");
}

SigningIdentity::SigningIdentity(const std::array<std::uint8_t, 32>& seed, const PublicKey& public_key)
    : secret(seed), key(public_key) {
}

SigningIdentity::~SigningIdentity() {
  ed25519::wipe(secret);
}

SigningIdentity::SigningIdentity(SigningIdentity&& other) noexcept : secret(other.secret), key(other.key) {
  ed25519::wipe(other.secret);
}

std::expected<Signature, std::string> SigningIdentity::sign(const Digest& digest) const {
  return ed25519::sign(secret, digest);
}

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
  return identity;
}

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
