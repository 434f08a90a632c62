// The power switches: Wi-Fi and wired networking, gated on the running
// operation, and the ungated radios (airplane mode, hotspot, mobile
// broadband).

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "actions/state_values.hpp"

#include <logging/log.hpp>

#include <array>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace network_operation;

constexpr std::string_view no_wired_device = "wired networking is unavailable on this device";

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
  struct Entry {
    std::string_view key;
    std::string_view name;
    bool os_actions::network::RadioState::*live;
    os_actions::ActionResult (os_actions::Dispatcher::*call)(bool) const;
    NetworkOperation (*operation)(bool);
  };
  static const std::array<Entry, 3> entries = {{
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
  for (const auto& entry : entries) {
    auto wanted = read_state_bool(document, ObjId::root(), entry.key);
    if (!wanted) {
      continue;
    }
    bool& live = radio.*entry.live;
    const NetworkOperation operation = entry.operation(*wanted);
    if (*wanted == live) {
      finish_if_taken(operation, switched(entry.name, *wanted));
      continue;
    }
    if (auto done = ((*dispatcher).*entry.call)(*wanted)) {
      live = *wanted;
      request_rebuild();
      if (entry.key == keys::airplane_mode) {
        follow_airplane_mode(document);
      }
      finish_operation(operation, switched(entry.name, *wanted));
    } else {
      logging::warn(
          network_keys::log_module, "radio action failed", {{"op", std::string(entry.name)}, {"error", done.error()}});
      put_state(document, entry.key, live);
      finish_operation(operation,
                       std::unexpected("Could not change " + std::string(entry.name) + " state: " + done.error()));
    }
  }
}

void NetworkPane::follow_airplane_mode(StateDocument& document) {
  if (auto on = net::get_wifi()) {
    wifi_enabled = wifi_applied = *on;
    put_state(document, keys::wifi_enabled, *on);
  }
  if (auto networks = (*list_wifi_networks)()) {
    wifi_networks = std::move(*networks);
  }
  if (auto live = net::get_radio_state()) {
    radio = *live;
    put_state(document, keys::hotspot, radio.hotspot);
    put_state(document, keys::mobile_broadband, radio.mobile_broadband);
  }
}

} // namespace settings::panes
