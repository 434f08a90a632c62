// Enterprise Wi-Fi: the editor's switch, the configuration it sends, the
// connect worker and the CA certificate chooser, at most one at a time.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"
#include "text/unicode_text.hpp"

#include <os_actions/network_setup.hpp>
#include <runtime_portal/file_chooser.hpp>
#include <text_forms/ascii_case.hpp>

#include <algorithm>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

constexpr std::string_view chooser_title = "Choose organization CA certificate";
constexpr std::string_view chooser_gone = "the file chooser ended without an answer.";

// A key the document doesn't hold reads as empty text, so callers can't tell a missing field from
// an empty one. Where that difference matters, read_state_text is called directly, as for phase2
// below.
std::string text_at(const StateDocument& document, std::string_view key) {
  return read_state_text(document, ObjId::root(), key).value_or("");
}

// The text at `key` unless it is blank.
std::optional<std::string> unless_blank(const StateDocument& document, std::string_view key) {
  auto text = text_at(document, key);
  if (is_blank(text)) {
    return std::nullopt;
  }
  return text;
}

// The match is exact and case-sensitive: "TTLS" gives 1 and "TLS" gives 2. Any other text, "ttls"
// or the empty text of a missing key included, falls through to 0.
net::EapMethod method_of(std::string_view text) {
  if (text == "TTLS") {
    return 1;
  }
  return text == "TLS" ? 2 : 0;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), text_forms::ascii_lower);
  return text;
}

// Runs on the worker that choose_ca starts and touches no pane state; its result travels back
// through the channel. An answer with no files counts as cancelled, which must be tested before
// front() is called. Of several files only the first is used.
CaChooserMessage choose_ca_certificate() {
  auto chosen = runtime_portal::FileChooser::open(chooser_title);
  if (!chosen) {
    return ca_choice::Error{chosen.error()};
  }
  if (chosen->empty()) {
    return ca_choice::Cancelled{};
  }
  return ca_choice::Chosen{chosen->front()};
}

} // namespace

// Copies the form out of the document into a value that a worker can own. Optional fields go
// through unless_blank, so a field of spaces is sent as none, while the others are sent as typed,
// blank or not.
net::EnterpriseConfiguration enterprise_configuration(const StateDocument& document, secrets::SecretText password) {
  net::EnterpriseConfiguration configuration;
  configuration.profile_name = text_at(document, keys::enterprise_profile);
  configuration.ssid = text_at(document, keys::enterprise_ssid);
  configuration.identity = text_at(document, keys::enterprise_identity);
  configuration.anonymous_identity = unless_blank(document, keys::enterprise_anonymous);
  configuration.ca_certificate = text_at(document, keys::enterprise_ca);
  configuration.method = method_of(text_at(document, keys::enterprise_method));
  // A missing key leaves the configuration's own default in place; a present one is lowered, so
  // "MSCHAPV2" is sent as "mschapv2".
  if (auto phase2 = read_state_text(document, ObjId::root(), keys::enterprise_phase2)) {
    configuration.phase2 = lower_case(std::move(*phase2));
  }
  configuration.client_certificate = unless_blank(document, keys::enterprise_client_cert);
  configuration.private_key = unless_blank(document, keys::enterprise_private_key);
  configuration.password = std::move(password);
  return configuration;
}

void NetworkPane::toggle_enterprise_editor(StateDocument& document) {
  if (!take_state_flag(document, keys::enterprise_editor)) {
    return;
  }
  enterprise_open = !enterprise_open;
  request_rebuild();
}

void NetworkPane::connect_enterprise(StateDocument& document) {
  if (!take_state_flag(document, keys::enterprise_connect)) {
    return;
  }
  // The password is taken into a SecretText before the field is cleared; the other order would
  // send an empty one. A pane without the buffer sends an empty SecretText.
  auto password = enterprise_password ? secrets::SecretText::take(enterprise_password->get()) : secrets::SecretText();
  if (enterprise_password) {
    enterprise_password->clear();
  }
  // The capture is evaluated here, on the caller's side, so the document is read before the work
  // starts and the worker uses only its own copy.
  auto job = [configuration = enterprise_configuration(document, std::move(password))] {
    auto connected = net::connect_enterprise_wifi(configuration);
    return connected ? NetworkJobOutcome{network_job::Message{"Enterprise Wi-Fi connected."}}
                     : NetworkJobOutcome{network_job::Failed{connected.error()}};
  };
  start_work(job_work(NetworkJobKind::enterprise_wifi,
                      std::string(keys::enterprise_connect),
                      "Connecting to enterprise Wi-Fi…"),
             "network-802.1x",
             std::move(job));
}

// The portal's chooser waits for the person, so it runs on a worker; a
// press while one is open does nothing.
void NetworkPane::choose_ca(StateDocument& document) {
  // The flag is tested first, so a press is taken even while a chooser is open and doesn't linger
  // to open a second one later.
  if (!take_state_flag(document, keys::enterprise_ca_choose) || ca_chooser_rx) {
    return;
  }
  auto [sender, receiver] = channel::make_channel<CaChooserMessage>();
  // A held receiver is what marks a chooser as open: it blocks further presses until
  // drain_ca_chooser resets it.
  ca_chooser_rx = std::move(receiver);
  request_rebuild();
  // A fault in the worker is turned into an ordinary Error answer, so drain_ca_chooser tells it
  // like any failure of the chooser.
  workers.start("network-ca", std::move(sender), choose_ca_certificate, [](WorkerFault fault) -> CaChooserMessage {
    return ca_choice::Error{std::move(fault.text)};
  });
}

void NetworkPane::drain_ca_chooser(StateDocument& document) {
  if (!ca_chooser_rx) {
    return;
  }
  auto received = ca_chooser_rx->try_recv();
  // Empty means that the worker is still waiting for the person, so the receiver is kept for the
  // next call. Any other receive error means that no answer will come.
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  if (!received) {
    // The worker ended without an answer: a failure, and the next press
    // opens a new chooser.
    say(NetworkCard::enterprise, "Could not choose certificate: " + std::string(chooser_gone));
  } else if (const auto* chosen = std::get_if<ca_choice::Chosen>(&*received)) {
    // The path goes under the key that enterprise_configuration reads, so the next connect uses
    // it. A Cancelled answer matches no branch and leaves both the path and the status line as
    // they were.
    put_text_object(document, keys::enterprise_ca, chosen->path);
    say(NetworkCard::enterprise, "CA certificate selected.");
  } else if (const auto* error = std::get_if<ca_choice::Error>(&*received)) {
    say(NetworkCard::enterprise, "Could not choose certificate: " + error->text);
  }
  // Reached after every final answer, cancelled ones included; without the reset the button would
  // stay dead.
  ca_chooser_rx.reset();
  request_rebuild();
}

} // namespace settings::panes
