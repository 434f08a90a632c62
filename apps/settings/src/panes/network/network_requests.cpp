// The power switches: Wi-Fi and wired networking, gated on the running
// operation, and the ungated radios (airplane mode, hotspot, mobile
// broadband).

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

struct RadioEntry {
  std::string_view key;
  std::string_view name;
  bool os_actions::network::RadioState::*live;
  os_actions::ActionResult (os_actions::Dispatcher::*call)(bool) const;
  NetworkOperation (*operation)(bool);
};

// In the order of `RadioSwitch`.
const std::array<RadioEntry, radio_switch_count> radio_entries = {{
    {keys::airplane_mode,
     "airplane",
     &os_actions::network::RadioState::airplane_mode,
     &os_actions::Dispatcher::set_airplane_mode,
     [](bool on) { return NetworkOperation{SetAirplaneMode{on}}; }},
    {keys::hotspot,
     "hotspot",
     &os_actions::network::RadioState::hotspot,
     &os_actions::Dispatcher::set_hotspot,
     [](bool on) { return NetworkOperation{SetHotspot{on}}; }},
    {keys::mobile_broadband,
     "mobile",
     &os_actions::network::RadioState::mobile_broadband,
     &os_actions::Dispatcher::set_mobile_broadband,
     [](bool on) { return NetworkOperation{SetMobileBroadband{on}}; }},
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

void NetworkPane::finish_if_taken(const NetworkOperation& operation, OperationResult outcome) const {
  if (taken_request == operation) {
    finish_operation(operation, std::move(outcome));
  }
}

void NetworkPane::dispatch_request(StateDocument& document) {
  if (auto wanted = read_state_bool(document, ObjId::root(), keys::wifi_enabled); wanted) {
    const NetworkOperation operation = SetWifiEnabled{*wanted};
    if (*wanted == wifi_applied) {
      // Already so: a request for it has nothing left to do.
      finish_if_taken(operation, switched("Wi-Fi", *wanted));
    } else if (!is_current_operation(operation)) {
      put_state(document, keys::wifi_enabled, wifi_applied);
    } else {
      wifi_applied = *wanted;
      request_rebuild();
      if (auto done = dispatcher->set_wifi(*wanted)) {
        finish_operation(operation, switched("Wi-Fi", *wanted));
      } else {
        wifi_applied = !*wanted;
        put_state(document, keys::wifi_enabled, wifi_applied);
        finish_operation(operation, std::unexpected("Could not change Wi-Fi power: " + done.error()));
        logging::warn(
            network_keys::log_module, "network pane dispatch failed", {{"op", "set_wifi"}, {"error", done.error()}});
      }
    }
  }
  auto wanted = read_state_bool(document, ObjId::root(), keys::wired_enabled);
  if (!wanted) {
    return;
  }
  const NetworkOperation operation = SetWiredEnabled{*wanted};
  if (!wired.interface) {
    // Only a request that slipped past the runner's check can get here.
    finish_if_taken(operation, std::unexpected("Could not change wired networking: " + std::string(no_wired_device)));
    return;
  }
  if (*wanted == wired.enabled) {
    finish_if_taken(operation, switched("Wired networking", *wanted));
    return;
  }
  if (!is_current_operation(operation)) {
    put_state(document, keys::wired_enabled, wired.enabled);
    return;
  }
  if (auto done = dispatcher->set_wired(*wanted)) {
    wired.enabled = *wanted;
    request_rebuild();
    finish_operation(operation, switched("Wired networking", *wanted));
  } else {
    logging::warn(
        network_keys::log_module, "network pane dispatch failed", {{"op", "set_wired"}, {"error", done.error()}});
    put_state(document, keys::wired_enabled, wired.enabled);
    finish_operation(operation, std::unexpected("Could not change wired networking: " + done.error()));
  }
}

void NetworkPane::set_radio(StateDocument& document) {
  for (std::size_t index = 0; index < radio_entries.size(); ++index) {
    const auto& entry = radio_entries[index];
    auto wanted = read_state_bool(document, ObjId::root(), entry.key);
    if (!wanted) {
      continue;
    }
    if (*wanted == radio.*entry.live) {
      finish_if_taken(entry.operation(*wanted), switched(entry.name, *wanted));
      continue;
    }
    if (radio_changes[index]) {
      // One change at a time: the next one follows its answer.
      continue;
    }
    start_radio_switch(static_cast<RadioSwitch>(index), *wanted);
  }
}

// The switch runs the system's radio tools, so it runs on a worker; the
// switch shows the wanted position, disabled, until the answer comes.
void NetworkPane::start_radio_switch(RadioSwitch which, bool enabled) {
  auto [sender, receiver] = channel::make_channel<RadioAnswer>();
  const auto index = static_cast<std::size_t>(which);
  radio_changes[index] = RadioChange{enabled, std::move(receiver)};
  request_rebuild();
  auto job = [call = radio_entries[index].call,
              dispatcher = dispatcher,
              networks = list_wifi_networks,
              airplane = which == RadioSwitch::airplane_mode,
              enabled] {
    RadioAnswer answer{((*dispatcher).*call)(enabled), std::nullopt};
    if (answer.done && airplane) {
      answer.follow = read_airplane_follow_up(*networks);
    }
    return answer;
  };
  workers.start("network-radio", std::move(sender), std::move(job), [](WorkerFault fault) {
    return RadioAnswer{std::unexpected(std::move(fault.text)), std::nullopt};
  });
}

void NetworkPane::drain_radio_answers(StateDocument& document) {
  for (std::size_t index = 0; index < radio_changes.size(); ++index) {
    auto& pending = radio_changes[index];
    if (!pending) {
      continue;
    }
    auto received = pending->answer.try_recv();
    if (!received && received.error() == channel::TryRecvError::empty) {
      continue;
    }
    const bool enabled = pending->enabled;
    pending.reset();
    take_radio_answer(document,
                      static_cast<RadioSwitch>(index),
                      enabled,
                      received ? std::move(*received)
                               : RadioAnswer{std::unexpected(std::string(keys::worker_stopped)), std::nullopt});
  }
}

void NetworkPane::take_radio_answer(StateDocument& document, RadioSwitch which, bool enabled, RadioAnswer answer) {
  const auto& entry = radio_entries[static_cast<std::size_t>(which)];
  const NetworkOperation operation = entry.operation(enabled);
  request_rebuild();
  if (answer.done) {
    radio.*entry.live = enabled;
    if (answer.follow) {
      follow_airplane_mode(document, std::move(*answer.follow));
    }
    finish_operation(operation, switched(entry.name, enabled));
    return;
  }
  logging::warn(network_keys::log_module,
                "radio action failed",
                {{"op", std::string(entry.name)}, {"error", answer.done.error()}});
  put_state(document, entry.key, radio.*entry.live);
  finish_operation(operation,
                   std::unexpected("Could not change " + std::string(entry.name) + " state: " + answer.done.error()));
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
