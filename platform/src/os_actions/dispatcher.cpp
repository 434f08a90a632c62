/*
 * Routes requests to change system settings to the audio, display, network and power functions and
 * hands their results back unchanged. Dispatcher itself carries some actions, which RealDispatcher
 * can inherit, and RealDispatcher adds the rest. Actions without a route here answer with an error
 * that names them. The methods are const and do no checking of their own.
 */
#include <os_actions/dispatcher.hpp>

#include <os_actions/audio.hpp>
#include <os_actions/display.hpp>
#include <os_actions/network.hpp>
#include <os_actions/power.hpp>

namespace os_actions {
namespace {

ActionResult unsupported(std::string_view slot) {
  return std::unexpected(unsupported_action_text(slot));
}

} // namespace

// The slot's name goes into the text as it is, so "toggle_mute" gives "toggle_mute is not
// supported on this device".
std::string unsupported_action_text(std::string_view slot) {
  return std::string(slot) + " is not supported on this device";
}

ActionResult Dispatcher::set_airplane_mode(bool enabled) const {
  return network::set_airplane_mode(enabled);
}

ActionResult Dispatcher::set_hotspot(bool enabled) const {
  return network::set_hotspot(enabled);
}

ActionResult Dispatcher::set_mobile_broadband(bool enabled) const {
  return network::set_mobile_broadband(enabled);
}

ActionResult Dispatcher::set_vpn_connection(std::string_view name, bool active) const {
  return network::set_vpn_connection(name, active);
}

ActionResult Dispatcher::set_mute(bool muted) const {
  return audio::set_mute(muted);
}

// The percentage runs from 0 to 100. display::set_brightness clamps finite values and refuses the
// others, so none are filtered here.
ActionResult RealDispatcher::set_brightness(float percent) const {
  return display::set_brightness(percent);
}

ActionResult RealDispatcher::set_volume(float percent) const {
  return audio::set_volume(percent);
}

ActionResult RealDispatcher::set_wifi(bool enabled) const {
  return network::set_wifi(enabled);
}

// The argument is unnamed because it has no effect: switching on and switching off fail alike, and
// no device state is touched.
ActionResult RealDispatcher::set_bluetooth(bool) const {
  return unsupported("set_bluetooth");
}

ActionResult RealDispatcher::connect_bluetooth(std::string_view) const {
  return unsupported("connect_bluetooth");
}

ActionResult RealDispatcher::disconnect_bluetooth(std::string_view) const {
  return unsupported("disconnect_bluetooth");
}

ActionResult RealDispatcher::set_wired(bool enabled) const {
  return network::set_wired(enabled);
}

ActionResult RealDispatcher::connect_wifi(std::string_view ssid, const std::optional<std::string>& password) const {
  return network::connect_wifi(ssid, password);
}

ActionResult RealDispatcher::set_power_profile(PowerProfile profile) const {
  return power::set_power_profile(profile);
}

// Fails without reading the mute state; set_mute, which takes the wanted state, does reach the
// audio output.
ActionResult RealDispatcher::toggle_mute() const {
  return unsupported("toggle_mute");
}

// Every call creates a new object, and callers share it as const.
std::shared_ptr<const Dispatcher> real_dispatcher() {
  return std::make_shared<const RealDispatcher>();
}

} // namespace os_actions
