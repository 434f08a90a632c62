// Joining Wi-Fi networks and sharing saved Wi-Fi profiles: the Connect and
// Join buttons, one worker per join and per share, and what each worker asks
// the continuity service. Every copy of a password is wiped after use.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "state/local_state.hpp"

#include <algorithm>
#include <utility>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
namespace wc = os_actions::wifi_continuity;
namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

using network_keys::wifi_kind;
// These lines follow a sentence that job_told writes, so they need to read well after it: a join
// to Home with this detail says "Connected to Home. Used the sealed password from your certified
// devices."
constexpr std::string_view sealed_used = "Used the sealed password from your certified devices.";
constexpr std::string_view password_sealed = "Password sealed for your certified devices.";
constexpr std::string_view not_shared = "Password could not be shared: ";
constexpr std::string_view invalid_seal_reply = "the continuity service returned an invalid reply.";
constexpr std::string_view invalid_lookup_reply = "the Wi-Fi continuity service returned an invalid lookup reply";
constexpr std::string_view invalid_profile_reply = "the Wi-Fi continuity service returned an invalid profile reply";
constexpr std::string_view shared_password_refused = "the shared password was not accepted: ";

// All that one join needs, owned by the job that runs on the worker. The shared pointers keep the
// service and the dispatcher alive until the job is done, even when the page has gone by then.
struct JoinInput {
  std::string ssid;
  std::optional<secrets::SecretText> password;
  std::shared_ptr<const WifiContinuity> continuity;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher;
  // When true, join looks up a sealed password and does not read `password`; when false it joins
  // with `password`, or with none for an open network.
  bool use_sealed = false;
  std::uint8_t security = 0;
};

// The continuity service's security mode of a network; none for an open one.
std::optional<wc::SecurityMode> security_mode(std::uint8_t security) {
  // Only 1 and 2 have a mode, and the numbers shift by one: security 2 becomes SecurityMode 1. For
  // 0, 3 or higher there is none, so such a network is neither looked up nor sealed.
  switch (security) {
  case 1:
    return wc::SecurityMode{0};
  case 2:
    return wc::SecurityMode{1};
  default:
    return std::nullopt;
  }
}

// Joins with `password`; the dispatcher's copy of it is wiped afterwards.
os_actions::ActionResult connect(const JoinInput& input, const secrets::SecretText* password) {
  // Stays empty for a null `password`, so the dispatcher can tell "no password" from an empty one.
  std::optional<std::string> copy;
  if (password != nullptr) {
    copy.emplace(password->view());
  }
  auto joined = input.dispatcher->connect_wifi(input.ssid, copy);
  if (copy) {
    // Runs before the result is looked at, so a refused join leaves no text in the copy either.
    secrets::SecretText::wipe_string(*copy);
  }
  return joined;
}

// Tries the password that the person's devices share. Each way out other than a successful join is
// PasswordNeeded, not Failed, because take_work_end answers that by opening the network's row for
// typing.
NetworkJobOutcome join_with_sealed(const JoinInput& input) {
  auto mode = security_mode(input.security);
  if (!mode) {
    return network_job::PasswordNeeded{};
  }
  auto answer = (*input.continuity)(wc::request::Lookup{input.ssid, *mode});
  if (!answer) {
    // The reason reaches the person after "Shared password unavailable: ".
    return network_job::PasswordNeeded{answer.error()};
  }
  if (auto* password = std::get_if<wc::reply::Password>(&*answer)) {
    auto joined = connect(input, &password->text);
    // Wiped before the result is checked, so both returns below leave the reply without its
    // password.
    password->text.wipe();
    if (!joined) {
      // A stale sealed password opens the row instead of failing every
      // later Connect with the same password.
      return network_job::PasswordNeeded{std::string(shared_password_refused) + joined.error()};
    }
    return network_job::Connected{std::string(sealed_used)};
  }
  if (std::holds_alternative<wc::reply::NotFound>(*answer)) {
    // Having no shared password is an ordinary case, so it carries no reason and the person only
    // reads "Enter the password for …".
    return network_job::PasswordNeeded{};
  }
  if (auto* failed = std::get_if<wc::reply::Failed>(&*answer)) {
    return network_job::PasswordNeeded{failed->text};
  }
  // What is left is a reply that does not answer a lookup, such as Sealed.
  return network_job::PasswordNeeded{std::string(invalid_lookup_reply)};
}

// Words for the sealing that follows a join. The network is already connected by then, so a
// failure here is only a detail added to the success message and does not turn the join into a
// failure.
std::string seal_detail(const std::expected<wc::Reply, std::string>& answer) {
  if (!answer) {
    return std::string(not_shared) + answer.error();
  }
  if (std::holds_alternative<wc::reply::Sealed>(*answer)) {
    return std::string(password_sealed);
  }
  if (const auto* failed = std::get_if<wc::reply::Failed>(&*answer)) {
    return std::string(not_shared) + failed->text;
  }
  return std::string(not_shared) + std::string(invalid_seal_reply);
}

// Joins first and seals second, so a password the network refused is not offered to the other
// devices. A refusal is Failed here, which leaves the row as it is.
NetworkJobOutcome join_with_typed(JoinInput& input) {
  const secrets::SecretText* typed = input.password ? &*input.password : nullptr;
  if (auto joined = connect(input, typed); !joined) {
    return network_job::Failed{joined.error()};
  }
  auto mode = security_mode(input.security);
  // An open network, or one whose security has no mode, is connected with nothing to seal, so the
  // message gets no detail.
  if (typed == nullptr || !mode) {
    return network_job::Connected{};
  }
  // The request gets a copy of its own; the typed password stays in `input`, where join wipes it.
  auto answer = (*input.continuity)(wc::request::Seal{input.ssid, secrets::SecretText(typed->view()), *mode});
  if (answer) {
    // A password is no answer to a Seal request, but its text is wiped all the same; seal_detail
    // then reports the reply as invalid.
    if (auto* password = std::get_if<wc::reply::Password>(&*answer)) {
      password->text.wipe();
    }
  }
  return network_job::Connected{seal_detail(answer)};
}

// The one place that wipes the typed password, after either way of joining. It changes `input`,
// which is why the job's lambda is mutable.
NetworkJobOutcome join(JoinInput& input) {
  NetworkJobOutcome outcome = input.use_sealed ? join_with_sealed(input) : join_with_typed(input);
  if (input.password) {
    input.password->wipe();
  }
  return outcome;
}

// Only Sealed counts as success, and its text becomes the name in the message. A Password reply is
// wiped and then, like NotFound, reported as an invalid reply.
NetworkJobOutcome share(const WifiContinuity& continuity, const std::string& uuid) {
  auto answer = continuity(wc::request::ShareProfile{uuid});
  if (!answer) {
    return network_job::Failed{answer.error()};
  }
  if (auto* sealed = std::get_if<wc::reply::Sealed>(&*answer)) {
    return network_job::Sealed{sealed->text};
  }
  if (auto* failed = std::get_if<wc::reply::Failed>(&*answer)) {
    return network_job::Failed{failed->text};
  }
  if (auto* password = std::get_if<wc::reply::Password>(&*answer)) {
    password->text.wipe();
  }
  return network_job::Failed{std::string(invalid_profile_reply)};
}

// The row's password, taken out of its buffer; none when it is empty.
std::optional<secrets::SecretText> typed_password(const std::map<std::string, SecretBuffer>& buffers,
                                                  const std::string& ssid) {
  auto found = buffers.find(ssid);
  // A network may have no buffer, or an entry that holds a null pointer; both mean nothing was
  // typed.
  if (found == buffers.end() || !found->second) {
    return std::nullopt;
  }
  auto copy = secrets::SecretText::take(found->second->get());
  // An empty field counts as no password, so the dispatcher is handed none instead of an empty
  // string.
  if (copy.empty()) {
    return std::nullopt;
  }
  return copy;
}

} // namespace

void NetworkPane::start_wifi_join(const std::string& ssid,
                                  std::uint8_t security,
                                  std::optional<secrets::SecretText> password,
                                  bool use_sealed) {
  // One join at a time for each network. The password of a dropped request is wiped here because
  // no job will take it over to do so.
  if (joining(ssid)) {
    if (password) {
      password->wipe();
    }
    return;
  }
  auto job = [input =
                  JoinInput{ssid, std::move(password), wifi_continuity, dispatcher, use_sealed, security}]() mutable {
    return join(input);
  };
  // Connect and Join both run under the join key, so working_on gives the same answer for that key
  // whichever button began the work.
  start_work(
      job_work(WifiJoinJob{ssid}, keys::join(ssid), "Connecting to " + ssid + "…"), "network-join", std::move(job));
}

void NetworkPane::share_profiles(StateDocument& document) {
  // A copy, so the loop does not depend on saved_profiles staying unchanged while work is started.
  const auto profiles = saved_profiles;
  for (const auto& profile : profiles) {
    // The kind is tested first, so the flag of a profile of another kind is left untouched.
    if (profile.kind != wifi_kind || !take_state_flag(document, keys::profile("share", profile.uuid))) {
      continue;
    }
    start_work(job_work(NetworkJobKind::saved_wifi_profile,
                        keys::profile("share", profile.uuid),
                        "Sealing " + profile.name + " for your devices…"),
               "network-share",
               [continuity = wifi_continuity, uuid = profile.uuid] { return share(*continuity, uuid); });
  }
}

void NetworkPane::connect_buttons(StateDocument& document, const std::vector<net::WifiNetwork>& networks) {
  for (const auto& network : networks) {
    if (!take_state_flag(document, keys::connect(network.ssid))) {
      continue;
    }
    // An open network joins at once and closes the open row. For a secured one, Connect closes its
    // row if that is open; otherwise it tries the sealed password and leaves the row shut until
    // the join's end asks for typing.
    if (!network.secured) {
      start_wifi_join(network.ssid, network.security, std::nullopt, false);
      set_expanded(document, std::nullopt);
    } else if (expanded_network == network.ssid) {
      set_expanded(document, std::nullopt);
    } else {
      start_wifi_join(network.ssid, network.security, std::nullopt, true);
    }
  }
}

void NetworkPane::join_buttons(StateDocument& document, const std::vector<net::WifiNetwork>& networks) {
  for (const auto& network : networks) {
    if (!take_state_flag(document, keys::join(network.ssid))) {
      continue;
    }
    start_wifi_join(network.ssid, network.security, typed_password(secret_buffers, network.ssid), false);
    // Cleared only after typed_password has read it; the other way round the join would start
    // without a password.
    if (auto buffer = secret_buffers.find(network.ssid); buffer != secret_buffers.end() && buffer->second) {
      buffer->second->clear();
    }
    // The row closes without waiting for the end. A join with a typed password ends as Connected
    // or Failed, so it is not opened again by itself.
    set_expanded(document, std::nullopt);
  }
}

} // namespace settings::panes
