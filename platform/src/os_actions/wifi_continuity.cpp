// The Wi-Fi continuity command over the device's "wifi_continuity" section:
//   {"sealed": [{"ssid", "mode", "passphrase"}, …],
//    "shared_profiles": ["<uuid>", …],
//    "replies": {"seal" | "lookup" | "share_profile": {"answer": "password|not_found|sealed|failed", "text"}}}
// A scripted reply answers its request as it stands and changes nothing; a
// fault "wifi_continuity.<request>" fails the command itself. Sharing a
// profile reads the "network" section for the profile's name and, when the
// network of that name records its password, seals it too.

#include <os_actions/wifi_continuity.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace os_actions::wifi_continuity {
namespace {

// Names both the device section and the service that each read and update is made for; the
// operation passed beside it is also the key looked up under "replies".
constexpr std::string_view service = "wifi_continuity";
// profile_to_share compares a profile's "kind" with this text, so a saved profile of another kind
// is reported as if its uuid were unknown.
constexpr std::string_view wifi_kind = "802-11-wireless";

using Answer = std::expected<Reply, std::string>;

// The reply scripted for the request, if any.
std::optional<Answer> scripted(const sim::Json& section, std::string_view operation) {
  // Missing or wrongly shaped "replies", or no object for this operation, means nothing is
  // scripted, and the caller goes on with the real work.
  auto replies = section.find("replies");
  if (replies == section.end() || !replies->is_object()) {
    return std::nullopt;
  }
  auto entry = replies->find(operation);
  if (entry == replies->end() || !entry->is_object()) {
    return std::nullopt;
  }
  // An entry without "answer" yields an empty string, which matches none of the cases below. So {}
  // under "seal" ends in the malformed error and does not fall back to the real work.
  auto answer = sim::text_member(*entry, "answer").value_or("");
  auto text = sim::text_member(*entry, "text").value_or("");
  if (answer == "password") {
    return Reply{reply::Password{secrets::SecretText(text)}};
  }
  if (answer == "not_found") {
    return Reply{reply::NotFound{}};
  }
  if (answer == "sealed") {
    return Reply{reply::Sealed{text}};
  }
  if (answer == "failed") {
    return Reply{reply::Failed{text}};
  }
  // An error here fails the command itself, whereas reply::Failed above is a completed command
  // whose reply is a refusal.
  return std::unexpected("the scripted " + std::string(operation) +
                         " reply of the Wi-Fi continuity service is malformed");
}

// The ssid and the mode together are the key of a sealed entry. A missing member reads as an empty
// optional, which never equals a value, so an incomplete entry matches nothing.
bool same_entry(const sim::Json& entry, std::string_view ssid, SecurityMode mode) {
  return entry.is_object() && sim::text_member(entry, "ssid") == ssid &&
         sim::integer_member<SecurityMode>(entry, "mode") == mode;
}

// Keeps one entry for each pair of ssid and mode that it writes: sealing "home" with mode 0 twice
// leaves one entry with the second passphrase, while sealing it with mode 1 adds another.
void store_sealed(sim::Json& section, std::string_view ssid, std::string_view passphrase, SecurityMode mode) {
  // The index operator creates a missing member as null, so the check below covers both an absent
  // list and one of the wrong type; either is replaced by an empty array.
  auto& sealed = section["sealed"];
  if (!sealed.is_array()) {
    sealed = sim::Json::array();
  }
  for (auto& entry : sealed) {
    if (same_entry(entry, ssid, mode)) {
      entry["passphrase"] = passphrase;
      return;
    }
  }
  sealed.push_back({{"ssid", ssid}, {"mode", mode}, {"passphrase", passphrase}});
}

// Reads the section and answers a scripted reply, or runs `change` on it.
Answer answer_with(std::string_view operation, const std::function<Answer(sim::Json&)>& change) {
  // The scripted reply is looked for on a plain read, before update is called, so a scripted
  // request never reaches the writing step. The change then works on the section that update hands
  // over, not on this copy.
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  if (auto reply = scripted(*section, operation)) {
    return std::move(*reply);
  }
  // Filled in by the callback, which reports success to update whatever the change answered. A
  // reply::Failed therefore still reaches the caller as a reply; only an error from update itself
  // becomes an error of the command.
  std::optional<Answer> answer;
  auto saved = sim::device().update(service, operation, [&](sim::Json& current) -> sim::Result {
    answer = change(current);
    return {};
  });
  if (!saved) {
    return std::unexpected(saved.error());
  }
  return std::move(*answer);
}

Answer seal(const request::Seal& seal) {
  return answer_with("seal", [&](sim::Json& section) -> Answer {
    store_sealed(section, seal.ssid, seal.passphrase.view(), seal.mode);
    return Reply{reply::Sealed{seal.ssid}};
  });
}

// Repeats the read and the scripted check of answer_with instead of calling it, because a lookup
// changes nothing and needs no update.
Answer lookup(const request::Lookup& lookup) {
  auto section = sim::device().read(service, "lookup");
  if (!section) {
    return std::unexpected(section.error());
  }
  if (auto reply = scripted(*section, "lookup")) {
    return std::move(*reply);
  }
  if (auto sealed = section->find("sealed"); sealed != section->end() && sealed->is_array()) {
    for (const auto& entry : *sealed) {
      if (same_entry(entry, lookup.ssid, lookup.mode)) {
        // A matching entry without a passphrase is answered as an empty password, not as NotFound.
        auto passphrase = sim::text_member(entry, "passphrase").value_or("");
        return Reply{reply::Password{secrets::SecretText::take(std::move(passphrase))}};
      }
    }
  }
  return Reply{reply::NotFound{}};
}

// The Wi-Fi profile with the uuid, and the network of its name.
struct SharedProfile {
  std::string name;
  // A copy, since the section it is found in is local to profile_to_share and ends with it. Empty
  // when no network has the profile's name as its ssid.
  std::optional<sim::Json> network;
};

std::expected<SharedProfile, std::string> profile_to_share(std::string_view uuid) {
  auto network = sim::device().read("network", "share_profile");
  if (!network) {
    return std::unexpected(network.error());
  }
  const auto* profile = sim::entry_named(*network, "saved_profiles", "uuid", uuid);
  if (profile == nullptr || sim::text_member(*profile, "kind") != wifi_kind) {
    return std::unexpected("no saved Wi-Fi profile has the uuid " + std::string(uuid));
  }
  // A profile without a name goes by its uuid, which is then also the ssid searched for below.
  SharedProfile shared{sim::text_member(*profile, "name").value_or(std::string(uuid)), std::nullopt};
  if (const auto* entry = sim::entry_named(*network, "wifi_networks", "ssid", shared.name)) {
    shared.network = *entry;
  }
  return shared;
}

Answer share_profile(const request::ShareProfile& share) {
  // The "network" section is read inside the update of this one, and before anything is changed.
  // An unknown uuid therefore leaves the section as it was and comes back as reply::Failed, not as
  // an error of the command.
  return answer_with("share_profile", [&](sim::Json& section) -> Answer {
    auto profile = profile_to_share(share.uuid);
    if (!profile) {
      return Reply{reply::Failed{profile.error()}};
    }
    auto& shared = section["shared_profiles"];
    if (!shared.is_array()) {
      shared = sim::Json::array();
    }
    // Sharing the same profile again leaves a single uuid in the list, though the passphrase below
    // is sealed anew.
    if (std::find(shared.begin(), shared.end(), share.uuid) == shared.end()) {
      shared.push_back(share.uuid);
    }
    if (profile->network) {
      auto passphrase = sim::text_member(*profile->network, "password");
      // Security 0 seals nothing, 2 is sealed under mode 1, and other values, including the 1
      // assumed when the member is missing, under mode 0. A later lookup has to ask with that same
      // mode to find the entry.
      auto security = sim::integer_member<std::uint8_t>(*profile->network, "security").value_or(1);
      if (passphrase && security != 0) {
        store_sealed(section, profile->name, *passphrase, security == 2 ? 1 : 0);
        // This string is a copy of its own, wiped once the sealed entry holds the value.
        secrets::SecretText::wipe_string(*passphrase);
      }
    }
    // The reply is the same when no network or password was found and only the uuid was listed.
    return Reply{reply::Sealed{profile->name}};
  });
}

} // namespace

std::expected<Reply, std::string> wifi_continuity_command(const Request& request) {
  // The type must be decayed before the comparison because the lambda receives a const reference.
  // The last branch takes whatever is neither Seal nor Lookup, so a new request type needs its own
  // branch ahead of it.
  return std::visit(
      [](const auto& variant) -> Answer {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, request::Seal>) {
          return seal(variant);
        } else if constexpr (std::is_same_v<T, request::Lookup>) {
          return lookup(variant);
        } else {
          return share_profile(variant);
        }
      },
      request);
}

} // namespace os_actions::wifi_continuity
