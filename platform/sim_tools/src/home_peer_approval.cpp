// kavo-home-peer-control "approve-device" and "approve-enrollment": admit the
// device waiting nearby as a personal device of the active identity (a
// certificate signed by the identity, added to its fleet in the fleet's
// writing form) or as a home server (a record appended to "home-peers.json"
// under the identity root). The device leaves the nearby list once admitted.

#include "device_mesh_files.hpp"

#include <atomic_file/atomic_file.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <runtime_identity/unix.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

namespace sim::tools {
namespace {

constexpr std::string_view approval_prefix = "kavo-home-peer-control: ";
constexpr std::uint32_t home_peer_schema = 1;

// Refusals carry the tool's name in front and exit with status 1, whereas a call with missing
// options goes to not_answered instead.
Outcome refuse_approval(std::string_view why) {
  return failure(device_mesh::failed_status, std::string(approval_prefix) + std::string(why));
}

// A clock set before 1970 gives a negative count, which is raised to 0 first; cast directly, it
// would wrap to a huge unsigned time.
std::uint64_t now_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
}

// Writes the high half of each byte first and keeps leading zeros, so 0x0F becomes "0f" and the
// text is always twice as long as the input.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

// The new device's key. The simulated device has none of its own, so it is
// derived from its node id: the same device always gets the same key.
kavo_user_identity::Key device_key_of(std::string_view node) {
  // The prefix is part of the hashed text, so changing it changes the key of every simulated
  // device. The result is a plain SHA-256 digest, and no private key is produced with it.
  const std::string seed = "kavo-sim-device:" + std::string(node);
  return kavo_user_identity::ed25519::sha256(
      std::span(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
}

// The id picks the fleet file to change, and the signer both supplies the user's public key and
// signs the new certificate.
struct ActiveIdentity {
  std::string id;
  runtime_identity::unix::SigningIdentity signer;
};

// Works in three steps, each of which can fail with its own text: find the entry marked active,
// resolve where its secret lies, then load the signer from there. The id comes from the listing,
// the signer from the resolved path.
std::expected<ActiveIdentity, std::string> active_identity(const std::filesystem::path& dir) {
  auto listed = runtime_identity::unix::list_identities(dir);
  if (!listed) {
    return std::unexpected(listed.error());
  }
  auto active = std::find_if(listed->begin(), listed->end(), [](const auto& entry) { return entry.active; });
  if (active == listed->end()) {
    return std::unexpected("no active identity");
  }
  auto secret = runtime_identity::unix::resolve_active_identity(dir);
  if (!secret) {
    return std::unexpected(secret.error());
  }
  auto signer = runtime_identity::unix::load_from_path(*secret);
  if (!signer) {
    return std::unexpected(signer.error());
  }
  return ActiveIdentity{active->id, std::move(*signer)};
}

// The certificate as the fleet file writes it.
std::expected<Json, std::string> cert_document(const kavo_user_identity::DeviceCert& cert) {
  // Puts the certificate alone into a temporary fleet, lets fleet_text write that, and lifts entry
  // 0 back out. The field names and encodings therefore come from the library's own writer and
  // need no second copy here.
  kavo_user_identity::StoredFleet alone;
  alone.certificates.push_back(cert);
  auto text = kavo_user_identity::fleet_text(alone);
  if (!text) {
    return std::unexpected(text.error());
  }
  return Json::parse(*text).at("certificates").at(0);
}

std::expected<void, std::string>
add_to_fleet(const std::filesystem::path& dir, const ActiveIdentity& identity, const Json& candidate) {
  kavo_user_identity::DeviceCert cert;
  cert.user_public_key = identity.signer.public_key();
  // The at() call throws when the member is absent, but take_nearby only hands over entries whose
  // "device_node_id" matched as text.
  cert.device_public_key = device_key_of(candidate.at("device_node_id").get<std::string>());
  cert.device_label = candidate.value("label", std::string());
  cert.capabilities.can_own_workspaces = true;
  cert.issued_at_ns = now_ns();
  // The digest is computed from the certificate as filled in so far, so every field above must be
  // set before this line. A field changed afterwards would no longer agree with the signature.
  auto signature = identity.signer.sign(kavo_user_identity::cert::device_cert_digest(cert));
  if (!signature) {
    return std::unexpected(signature.error());
  }
  cert.signature = *signature;
  auto document = cert_document(cert);
  if (!document) {
    return std::unexpected(document.error());
  }
  const auto path = dir / "fleets" / (identity.id + ".json");
  auto text = stored_file::read(path);
  // An ordered document keeps the members of the existing file in their order when it is written
  // back. Unreadable, too deeply nested and malformed text all end as a non-object, so the single
  // check below refuses them together; a missing fleet file is refused as well, not created.
  auto fleet = text && !text_forms::json_nests_too_deep(*text) ? nlohmann::ordered_json::parse(*text, nullptr, false)
                                                               : nlohmann::ordered_json();
  if (!fleet.is_object() || !fleet.contains("certificates") || !fleet.at("certificates").is_array()) {
    return std::unexpected("the device fleet " + path.string() + " cannot be read");
  }
  // Passing through text turns the certificate into the ordered type that the fleet document uses.
  fleet.at("certificates").push_back(nlohmann::ordered_json::parse(document->dump()));
  auto written = atomic_file::write_with_mode(path, fleet.dump(2), 0600);
  if (!written) {
    return std::unexpected(written.error());
  }
  return {};
}

// Collects every "--workspace-id" in the order given, so "--workspace-id 7 --workspace-id 9" gives
// 7 and 9. No such option gives an empty list, which is valid; none is returned only for a bad id.
std::optional<std::vector<std::uint64_t>> approved_workspace_ids(std::span<const std::string> args) {
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--workspace-id") {
      continue;
    }
    const auto& text = args[i + 1];
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be a number: "7x" stops at the x, and "-1", an empty text or a value
    // beyond 64 bits reports an error.
    if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    ids.push_back(id);
  }
  return ids;
}

} // namespace

Outcome approve_device(const Invocation& invocation, std::span<const std::string> args) {
  auto root = device_mesh::option(args, "--identity-root");
  auto dir = device_mesh::option(args, "--identity-dir");
  auto node = device_mesh::option(args, "--expected-device");
  auto service = device_mesh::option(args, "--expected-service");
  if (!root || !dir || !node || !service) {
    return not_answered(invocation);
  }
  // Resolved before the device is taken, so that without a usable identity the device stays on the
  // nearby list.
  auto identity = active_identity(*dir);
  if (!identity) {
    return refuse_approval(identity.error());
  }
  auto candidate = device_mesh::take_nearby(invocation.device, "device", *node, *service);
  if (!candidate) {
    return refuse_approval(candidate.error());
  }
  if (auto added = add_to_fleet(*dir, *identity, *candidate); !added) {
    return refuse_approval(added.error());
  }
  return success();
}

Outcome approve_enrollment(const Invocation& invocation, std::span<const std::string> args) {
  auto root = device_mesh::option(args, "--identity-root");
  auto node = device_mesh::option(args, "--expected-device");
  auto service = device_mesh::option(args, "--expected-service");
  auto ids = approved_workspace_ids(args);
  if (!root || !node || !service || !ids) {
    return not_answered(invocation);
  }
  // The file is read before the server is taken off the list, so a broken file refuses the
  // enrollment and leaves the server waiting. A missing file reads as an empty array, which lets
  // the first enrollment create it.
  const auto path = std::filesystem::path(*root) / device_mesh::home_peers_file;
  auto peers = device_mesh::read_array(path);
  if (!peers) {
    return refuse_approval(peers.error());
  }
  auto candidate = device_mesh::take_nearby(invocation.device, "server", *node, *service);
  if (!candidate) {
    return refuse_approval(candidate.error());
  }
  std::string user_key;
  // Unlike approve_device, this does not need an active identity: when none can be loaded, the
  // record is still written, with no key in "user_public_key".
  if (auto identity = active_identity(std::filesystem::path(*root) / "identities")) {
    user_key = hex(identity->signer.public_key());
  }
  peers->push_back(Json{{"schema_version", home_peer_schema},
                        {"label", candidate->value("label", std::string())},
                        {"user_public_key", user_key},
                        {"device_cert", nullptr},
                        {"device_node_id", *node},
                        {"relay_service_node_id", *service},
                        {"relay_endpoint", nullptr},
                        {"relay_workspace_ids", *ids}});
  if (auto written = device_mesh::write_json(path, *peers); !written) {
    return refuse_approval(written.error());
  }
  return success();
}

} // namespace sim::tools
