// The power switches: Wi-Fi and wired networking, gated on the running
// operation, and the ungated radios (airplane mode, hotspot, mobile
// broadband). Each change runs on a worker of its own.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "actions/state_values.hpp"

#include <logging/log.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace network_operation;

constexpr std::string_view no_wired_device = "wired networking is unavailable on this device";

struct SwitchEntry {
  std::string_view key;
  // The switch's name in its outcome messages.
  std::string_view name;
  // What a failure's message starts with.
  std::string_view failure;
  // The warning a failure logs, and the operation it names.
  std::string_view warning;
  std::string_view op;
  bool& (*live)(NetworkFields&);
  os_actions::ActionResult (os_actions::Dispatcher::*call)(bool) const;
  NetworkOperation (*operation)(bool);
  // Acts only while the runner runs exactly this switch's operation.
  bool gated;
};

// In the order of `PowerSwitch`.
const std::array<SwitchEntry, power_switch_count> switch_entries = {{
    {keys::airplane_mode,
     "airplane",
     "Could not change airplane state: ",
     "radio action failed",
     "airplane",
     [](NetworkFields& pane) -> bool& { return pane.radio.airplane_mode; },
     &os_actions::Dispatcher::set_airplane_mode,
     [](bool on) { return NetworkOperation{SetAirplaneMode{on}}; },
     false},
    {keys::hotspot,
     "hotspot",
     "Could not change hotspot state: ",
     "radio action failed",
     "hotspot",
     [](NetworkFields& pane) -> bool& { return pane.radio.hotspot; },
     &os_actions::Dispatcher::set_hotspot,
     [](bool on) { return NetworkOperation{SetHotspot{on}}; },
     false},
    {keys::mobile_broadband,
     "mobile",
     "Could not change mobile state: ",
     "radio action failed",
     "mobile",
     [](NetworkFields& pane) -> bool& { return pane.radio.mobile_broadband; },
     &os_actions::Dispatcher::set_mobile_broadband,
     [](bool on) { return NetworkOperation{SetMobileBroadband{on}}; },
     false},
    {keys::wifi_enabled,
     "Wi-Fi",
     "Could not change Wi-Fi power: ",
     "network pane dispatch failed",
     "set_wifi",
     [](NetworkFields& pane) -> bool& { return pane.wifi_applied; },
     &os_actions::Dispatcher::set_wifi,
     [](bool on) { return NetworkOperation{SetWifiEnabled{on}}; },
     true},
    {keys::wired_enabled,
     "Wired networking",
     "Could not change wired networking: ",
     "network pane dispatch failed",
     "set_wired",
     [](NetworkFields& pane) -> bool& { return pane.wired.enabled; },
     &os_actions::Dispatcher::set_wired,
     [](bool on) { return NetworkOperation{SetWiredEnabled{on}}; },
     true},
}};

// Airplane mode switches Wi-Fi and the other radios with it: what they are now.
AirplaneFollowUp read_airplane_follow_up(
    const std::function<std::expected<std::vector<os_actions::network::WifiNetwork>, std::string>()>& list_networks) {
  AirplaneFollowUp read;
  if (auto on = os_actions::network::get_wifi()) {
    read.wifi = *on;
  }
  if (auto networks = list_networks()) {
    read.networks = std::move(*networks);
  }
  if (auto live = os_actions::network::get_radio_state()) {
    read.radio = *live;
  }
  return read;
}

std::string switched(std::string_view name, bool enabled) {
  return std::string(name) + (enabled ? " enabled." : " disabled.");
}

} // namespace

std::string_view switch_key(PowerSwitch which) {
  return switch_entries[static_cast<std::size_t>(which)].key;
}

// A request ends here only while the page still has it to carry out; a
// person's own change answers nobody.
void NetworkPane::set_switches(StateDocument& document) {
  for (std::size_t index = 0; index < switch_entries.size(); ++index) {
    const auto& entry = switch_entries[index];
    auto wanted = read_state_bool(document, ObjId::root(), entry.key);
    if (!wanted || switch_changes[index]) {
      // One change at a time: the next one follows its answer, and a
      // request that came meanwhile then sees where the switch stands.
      continue;
    }
    const NetworkOperation operation = entry.operation(*wanted);
    if (static_cast<PowerSwitch>(index) == PowerSwitch::wired && !wired.interface) {
      // Only a request that slipped past the runner's check can get here.
      finish_operation(operation, std::unexpected(std::string(entry.failure) + std::string(no_wired_device)));
      continue;
    }
    const bool live = entry.live(*this);
    if (static_cast<PowerSwitch>(index) == PowerSwitch::wifi && *wanted && radio.airplane_mode &&
        (!live || is_current_operation(operation))) {
      // The radio stays blocked whatever the switch asks.
      put_state(document, entry.key, live);
      finish_operation(operation, std::unexpected(std::string(entry.failure) + std::string(keys::wifi_blocked)));
      continue;
    }
    if (*wanted == live) {
      // Already so: a request for it has nothing left to do.
      finish_operation(operation, switched(entry.name, *wanted));
      continue;
    }
    if (entry.gated && !is_current_operation(operation)) {
      put_state(document, entry.key, live);
      continue;
    }
    start_switch(static_cast<PowerSwitch>(index), *wanted);
  }
}

// A switch runs the system's network tools, so it runs on a worker; the
// switch shows the wanted position, disabled, until the answer comes. Once
// started it has changed the system, so the window holds it and answers an
// agent's request with how it ended, whatever becomes of the page.
void NetworkPane::start_switch(PowerSwitch which, bool enabled) {
  const auto& entry = switch_entries[static_cast<std::size_t>(which)];
  request_rebuild();
  auto job = [call = entry.call,
              dispatcher = dispatcher,
              networks = list_wifi_networks,
              airplane = which == PowerSwitch::airplane_mode,
              enabled] {
    SwitchAnswer answer{((*dispatcher).*call)(enabled), std::nullopt};
    if (answer.done && airplane) {
      answer.follow = read_airplane_follow_up(*networks);
    }
    return answer;
  };
  auto settle = [](const PowerSwitchChange& change, const StepEnd<SwitchAnswer>& end) -> HeldOutcome {
    const auto& entry = switch_entries[static_cast<std::size_t>(change.which)];
    const os_actions::ActionResult done =
        end ? end->done : os_actions::ActionResult(std::unexpected(std::string(keys::worker_stopped)));
    if (!done) {
      logging::warn(network_keys::log_module,
                    std::string(entry.warning),
                    {{"op", std::string(entry.op)}, {"error", done.error()}});
      return std::unexpected(std::string(entry.failure) + done.error());
    }
    return switched(entry.name, change.enabled);
  };
  switch_changes[static_cast<std::size_t>(which)] = operations->hold(
      answering(entry.operation(enabled)),
      HeldPlan<PowerSwitchChange, SwitchAnswer>{
          network_owner(),
          PowerSwitchChange{which, enabled},
          {},
          step_on_worker<SwitchAnswer>(workers,
                                       "network-switch",
                                       std::move(job),
                                       [](WorkerFault fault) {
                                         return SwitchAnswer{std::unexpected(std::move(fault.text)), std::nullopt};
                                       }),
          std::move(settle)});
}

void NetworkPane::take_switch_answers(StateDocument& document) {
  for (auto& pending : switch_changes) {
    if (pending && pending->ended()) {
      const HeldSwitch ended = std::move(*pending);
      pending.reset();
      take_switch_answer(document, ended);
    }
  }
}

void NetworkPane::take_switch_answer(StateDocument& document, const HeldSwitch& ended) {
  const auto [which, enabled] = ended.change();
  const auto& entry = switch_entries[static_cast<std::size_t>(which)];
  request_rebuild();
  bool& live = entry.live(*this);
  if (!ended.outcome()) {
    put_state(document, entry.key, live);
    return;
  }
  live = enabled;
  if (!readings.empty()) {
    // A reading started before this change would put the old state back
    // when it lands: read once more after it.
    read_again = true;
  }
  if (ended.end()->follow) {
    follow_airplane_mode(document, *ended.end()->follow);
  }
  if (which == PowerSwitch::airplane_mode && enabled) {
    // The connection or join the line told of went with the radio.
    status_line.reset();
  }
}

void NetworkPane::follow_airplane_mode(StateDocument& document, AirplaneFollowUp read) {
  if (read.wifi) {
    wifi_enabled = wifi_applied = *read.wifi;
    put_state(document, keys::wifi_enabled, *read.wifi);
  }
  if (read.networks) {
    wifi_networks = std::move(*read.networks);
  }
  if (read.radio) {
    radio = *read.radio;
    put_state(document, keys::hotspot, radio.hotspot);
    put_state(document, keys::mobile_broadband, radio.mobile_broadband);
  }
}

} // namespace settings::panes
