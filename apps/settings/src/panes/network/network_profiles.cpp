// Saved connection profiles: automatic connection, forgetting, the profiles
// the two editors show, IPv4 apply and the connection policy. Only values
// that could be read and were changed are sent; nothing is sent from a
// profile whose settings could not be read.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"
#include "text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

using network_keys::wifi_kind;
// The service takes at most this many addresses or servers from one list.
constexpr std::size_t list_pieces = 17;
constexpr std::string_view unreadable_ipv4 =
    "IP settings were not applied because the profile could not be read safely.";
constexpr std::string_view unreadable_policy =
    "Policy was not applied because NetworkManager's current values could not be read.";

// The state holds the label itself, not an index, so a label here has to match the choice's text
// exactly. Rewording one without the other would make the choice read as unchanged.
constexpr std::array<std::pair<std::string_view, net::Metered>, 3> metered_choices = {{
    {"Automatic", net::Metered::automatic},
    {"Metered", net::Metered::metered},
    {"Unmetered", net::Metered::unmetered},
}};
constexpr std::array<std::pair<std::string_view, net::MacPolicy>, 3> mac_choices = {{
    {"Permanent hardware address", net::MacPolicy::permanent},
    {"Random each connection", net::MacPolicy::random},
    {"Stable per network", net::MacPolicy::stable},
}};

// The value a choice names; another text, or none, keeps `current`.
template <class E, std::size_t N>
E chosen_value(const std::optional<std::string>& text,
               const std::array<std::pair<std::string_view, E>, N>& choices,
               E current) {
  for (const auto& [label, value] : choices) {
    // An absent text compares unequal to every label, so it falls through to `current` just as an
    // unknown one does.
    if (text == label) {
      return value;
    }
  }
  return current;
}

// The new value when the current one is readable and differs.
template <class E, std::size_t N>
std::optional<E> changed_value(const StateDocument& document,
                               const std::string& key,
                               const std::array<std::pair<std::string_view, E>, N>& choices,
                               const std::optional<E>& current) {
  // `E{}` only fills the argument when there is no current value; the next check then throws the
  // result away, so the filler is never returned. With `metered` current, "Unmetered" yields
  // `unmetered`, while "Metered", an unknown text or no text yields nothing.
  auto value = chosen_value(read_state_text(document, ObjId::root(), key), choices, current.value_or(E{}));
  if (!current || value == *current) {
    return std::nullopt;
  }
  return value;
}

// The result has two levels. No result means the proxy stays as it is; a `ProxyChange` holding no
// text means the proxy is to be removed. Clearing the field while a proxy is set therefore gives a
// change, not an empty result.
std::optional<net::ProxyChange>
changed_proxy(const StateDocument& document, const std::string& key, const std::optional<std::string>& current) {
  auto text = read_state_text(document, ObjId::root(), key).value_or("");
  std::optional<std::string> entered;
  // A field of spaces counts as no proxy. Any other text is passed on as typed, without trimming,
  // so added spaces alone make it differ from the current value.
  if (!is_blank(text)) {
    entered = std::move(text);
  }
  if (!current) {
    return std::nullopt;
  }
  // The service reports "no proxy" as an empty URL.
  std::optional<std::string> live = current->empty() ? std::nullopt : current;
  // Both sides now use an empty optional for "no proxy", so a blank field against an empty current
  // URL is no change.
  if (entered == live) {
    return std::nullopt;
  }
  return net::ProxyChange{std::move(entered)};
}

// Collects the editor's values for one profile whether or not they were changed, unlike the policy
// patch, which leaves unchanged values out. The address and DNS fields each hold a comma-separated
// list, the gateway a single text.
net::Ipv4Settings ipv4_request(const StateDocument& document, const std::string& uuid) {
  net::Ipv4Settings request;
  request.automatic = state_doc_bool(document, ObjId::root(), keys::ipv4(uuid, "automatic"));
  request.addresses =
      parse_address_list(read_state_text(document, ObjId::root(), keys::ipv4(uuid, "address")).value_or(""));
  auto gateway = read_state_text(document, ObjId::root(), keys::ipv4(uuid, "gateway")).value_or("");
  // A blank gateway leaves the request's gateway unset instead of sending an empty text.
  if (!is_blank(gateway)) {
    request.gateway = std::move(gateway);
  }
  request.dns = parse_address_list(read_state_text(document, ObjId::root(), keys::ipv4(uuid, "dns")).value_or(""));
  return request;
}

// Returns a pointer into `profiles`, valid only until that vector changes. If two profiles share a
// label, the first one wins; no match gives null.
const net::SavedProfile* labelled(const std::vector<net::SavedProfile>& profiles, const std::string& label) {
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return profile_label(p) == label; });
  return found == profiles.end() ? nullptr : &*found;
}

} // namespace

std::vector<std::string> parse_address_list(std::string_view text) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // The limit counts pieces between commas, blank ones included, and text after the last counted
  // piece is ignored. `start` may equal the size after a trailing comma: "a," ends with `start` at
  // 2, where `substr` is still valid and gives a blank piece.
  for (std::size_t piece = 0; piece < list_pieces && start <= text.size(); ++piece) {
    auto comma = text.find(',', start);
    auto end = comma == std::string_view::npos ? text.size() : comma;
    if (auto trimmed = trim_white_space(text.substr(start, end - start)); !trimmed.empty()) {
      list.emplace_back(trimmed);
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return list;
}

// Automatic connection and forgetting change NetworkManager's profiles, so
// each runs on a worker; its control waits, disabled, for the answer.
void NetworkPane::profile_switches(StateDocument& document) {
  for (const auto& profile : saved_profiles) {
    auto autoconnect_key = keys::profile("autoconnect", profile.uuid);
    // While a change is running the state already differs from the saved profile, so without the
    // `working_on` check each pass would start the same change again.
    if (auto wanted = read_state_bool(document, ObjId::root(), autoconnect_key);
        wanted && *wanted != profile.autoconnect && !working_on(autoconnect_key)) {
      start_change(NetworkWork{.key = autoconnect_key,
                               .card = NetworkCard::profiles,
                               .wanted = *wanted,
                               .told = change_told("", "Could not update " + profile.name + ": "),
                               .take =
                                   [uuid = profile.uuid, on = *wanted, key = autoconnect_key](
                                       ChangeTarget target, const NetworkJobOutcome& end) {
                                     auto& profiles = target.pane.saved_profiles;
                                     // The answer comes later, when the list may have been
                                     // replaced, so the profile is looked up again by its UUID; a
                                     // reference or position kept from the start could be stale.
                                     auto live = std::ranges::find(profiles, uuid, &net::SavedProfile::uuid);
                                     if (live == profiles.end()) {
                                       return;
                                     }
                                     if (!std::holds_alternative<network_job::Failed>(end)) {
                                       live->autoconnect = on;
                                     }
                                     // Runs after success and failure alike: a failure leaves
                                     // `autoconnect` untouched, so this puts the switch back to
                                     // its former position.
                                     put_state(target.document, key, live->autoconnect);
                                   }},
                   "network-autoconn",
                   [uuid = profile.uuid, on = *wanted] { return net::set_network_autoconnect(uuid, on); });
    }
    if (!take_state_flag(document, keys::profile("forget", profile.uuid))) {
      continue;
    }
    start_change(
        NetworkWork{.key = keys::profile("forget", profile.uuid),
                    .card = NetworkCard::profiles,
                    .told = change_told("Forgot " + profile.name + ".", "Could not forget " + profile.name + ": "),
                    .take =
                        [uuid = profile.uuid](ChangeTarget target, const NetworkJobOutcome& end) {
                          // The profile stays in the list until the change has ended without
                          // failure, so a failed attempt leaves it in place.
                          if (!std::holds_alternative<network_job::Failed>(end)) {
                            std::erase_if(target.pane.saved_profiles, [&](const auto& p) { return p.uuid == uuid; });
                          }
                        }},
        "network-forget",
        [uuid = profile.uuid] { return net::forget_network_profile(uuid); });
  }
}

void NetworkPane::choose_profiles(StateDocument& document) {
  // The loop copies each pair, but `chosen` points at the pane's own member, so the assignment
  // below reaches the pane.
  for (auto [key, chosen] : {std::pair{keys::advanced_profile, &wifi_profile}, {keys::ipv4_profile, &wired_profile}}) {
    auto label = read_state_text(document, ObjId::root(), key);
    const auto* profile = label ? labelled(saved_profiles, *label) : nullptr;
    // A missing or unknown label keeps the earlier choice, and choosing the same profile again
    // asks for no rebuild.
    if (profile != nullptr && *chosen != profile->uuid) {
      *chosen = profile->uuid;
      request_rebuild();
    }
  }
}

void NetworkPane::apply_ipv4(StateDocument& document) {
  // Iterates over a copy, so a call in the loop that changes `saved_profiles` cannot invalidate
  // the iteration.
  const auto profiles = saved_profiles;
  for (const auto& profile : profiles) {
    if (!take_state_flag(document, keys::ipv4(profile.uuid, "apply"))) {
      continue;
    }
    request_rebuild();
    if (working_on(keys::ipv4(profile.uuid, "apply"))) {
      // Its answer comes first.
      continue;
    }
    auto settings = profile_settings.find(profile.uuid);
    // Settings may be present for a profile while their IPv4 part is not; either gap stops the
    // request before anything is sent.
    if (settings == profile_settings.end() || !settings->second.ipv4) {
      say(NetworkCard::wired, std::string(unreadable_ipv4));
      continue;
    }
    // The fields are read here, before the work starts, so later edits do not alter the request.
    start_ipv4_apply(profile, ipv4_request(document, profile.uuid));
  }
}

// NetworkManager may take its time over a profile change, so it is applied
// on a worker; the status line says so meanwhile.
void NetworkPane::start_ipv4_apply(const net::SavedProfile& profile, net::Ipv4Settings request) {
  // The key is the one `apply_ipv4` passes to `working_on`, which is how a second press is held
  // off while this runs. The worker's function owns copies of the UUID and the request, so it does
  // not depend on the pane or the profile list.
  start_change(NetworkWork{.key = keys::ipv4(profile.uuid, "apply"),
                           .card = NetworkCard::wired,
                           .running = "Applying IP settings to " + profile.name + "…",
                           .told = change_told("Applied IP settings to " + profile.name + ".",
                                               "IP settings were not applied: ")},
               "network-ipv4",
               [uuid = profile.uuid, request = std::move(request)] { return net::configure_ipv4(uuid, request); });
}

void NetworkPane::toggle_advanced(StateDocument& document) {
  if (!take_state_flag(document, keys::advanced)) {
    return;
  }
  advanced_open = !advanced_open;
  if (advanced_open) {
    // Proxy fields are seeded only on opening, only for Wi-Fi profiles, and before the rebuild is
    // requested.
    for (const auto& profile : saved_profiles) {
      if (profile.kind == wifi_kind) {
        (void)seed_text_field(document, ObjId::root(), keys::profile("proxy", profile.uuid));
      }
    }
  }
  request_rebuild();
}

void NetworkPane::apply_policy(StateDocument& document) {
  const auto profiles = saved_profiles;
  for (const auto& profile : profiles) {
    const auto& uuid = profile.uuid;
    if (!take_state_flag(document, keys::profile("policy", uuid))) {
      continue;
    }
    request_rebuild();
    auto settings = profile_settings.find(uuid);
    // Without an entry there is nothing to compare the editor with, so no patch can be built.
    if (settings == profile_settings.end()) {
      say(NetworkCard::profiles, std::string(unreadable_policy));
      continue;
    }
    const auto& current = settings->second;
    // Each value is judged on its own: one that is unreadable or unchanged stays empty in the
    // patch without holding back the others. If only the metered choice moved from "Automatic" to
    // "Metered", the patch carries `metered` and leaves the MAC policy and proxy empty.
    net::PolicyPatch patch{
        changed_value(document, keys::profile("metered", uuid), metered_choices, current.metered),
        changed_value(document, keys::profile("mac", uuid), mac_choices, current.mac),
        changed_proxy(document, keys::profile("proxy", uuid), current.proxy),
    };
    // The work is started even when the patch holds no change.
    start_change(NetworkWork{.key = keys::profile("policy", uuid),
                             .card = NetworkCard::profiles,
                             .told = change_told("Applied advanced policy to " + profile.name + ".",
                                                 "Policy was not applied: ")},
                 "network-policy",
                 [uuid, patch = std::move(patch)] { return net::configure_connection_policy_patch(uuid, patch); });
  }
}

} // namespace settings::panes
