// Mobile broadband: creating the carrier's profile and unlocking a SIM, each
// on a worker of its own. The PIN leaves its field into wiped storage, and
// the field is emptied before the worker starts.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <os_actions/modem.hpp>
#include <os_actions/network_setup.hpp>

#include <algorithm>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

constexpr std::string_view no_sim = "No SIM is available";

} // namespace

void NetworkPane::create_mobile_profile(StateDocument& document) {
  if (!take_state_flag(document, keys::mobile_create)) {
    return;
  }
  // Sent as typed: the carrier decides what a valid APN is.
  auto name = read_state_text(document, ObjId::root(), keys::mobile_profile).value_or("");
  auto apn = read_state_text(document, ObjId::root(), keys::mobile_apn).value_or("");
  auto job = [name = std::move(name), apn = std::move(apn)] {
    auto created = os_actions::network::create_mobile_profile(name, apn);
    return created ? NetworkJobOutcome{network_job::Message{"Mobile profile created."}}
                   : NetworkJobOutcome{network_job::Failed{created.error()}};
  };
  start_work(job_work(NetworkJobKind::mobile_profile, std::string(keys::mobile_create), "Creating mobile profile…"),
             "network-mobile",
             std::move(job));
}

void NetworkPane::unlock_sim(StateDocument& document) {
  if (!take_state_flag(document, keys::mobile_unlock)) {
    return;
  }
  auto pin = mobile_pin ? secrets::SecretText::take(mobile_pin->get()) : secrets::SecretText();
  if (mobile_pin) {
    mobile_pin->clear();
  }
  // A label that no longer names a SIM falls back to the first one.
  auto label = read_state_text(document, ObjId::root(), keys::mobile_sim);
  auto sim = std::find_if(mobile_sims.begin(), mobile_sims.end(), [&](const auto& s) { return s.label == label; });
  if (sim == mobile_sims.end() && !mobile_sims.empty()) {
    sim = mobile_sims.begin();
  }
  std::optional<std::string> identifier;
  if (sim != mobile_sims.end()) {
    identifier = sim->identifier;
  }
  auto job = [identifier = std::move(identifier), pin = std::move(pin)]() mutable {
    NetworkJobOutcome outcome = network_job::Failed{std::string(no_sim)};
    if (identifier) {
      auto unlocked = os_actions::modem::unlock_mobile_sim_on(*identifier, pin);
      outcome = unlocked ? NetworkJobOutcome{network_job::Message{"SIM unlocked."}}
                         : NetworkJobOutcome{network_job::Failed{unlocked.error()}};
    }
    pin.wipe();
    return outcome;
  };
  start_work(
      job_work(NetworkJobKind::sim, std::string(keys::mobile_unlock), "Unlocking SIM…"), "network-sim", std::move(job));
}

} // namespace settings::panes
