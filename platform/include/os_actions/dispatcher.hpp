#pragma once
// Direct system actions: the switches that panes flip on the system itself
// (Wi-Fi, wired networking, the radios, a VPN connection, brightness, volume,
// mute, the power profile). The panes hold one shared dispatcher and call it
// from the user-interface thread and from their workers, so every operation
// may be called from any thread.

#include <os_actions/power.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os_actions {

using ActionResult = std::expected<void, std::string>;

// The operations in slot order. Success means the change was carried out;
// the error's text is what the caller shows.
class Dispatcher {
public:
  virtual ~Dispatcher() = default;

  virtual ActionResult set_brightness(float percent) const = 0;
  virtual ActionResult set_volume(float percent) const = 0;
  virtual ActionResult set_wifi(bool enabled) const = 0;
  virtual ActionResult set_bluetooth(bool enabled) const = 0;
  virtual ActionResult connect_bluetooth(std::string_view address) const = 0;
  virtual ActionResult disconnect_bluetooth(std::string_view address) const = 0;
  virtual ActionResult set_wired(bool enabled) const = 0;
  virtual ActionResult set_airplane_mode(bool enabled) const;
  virtual ActionResult set_hotspot(bool enabled) const;
  virtual ActionResult set_mobile_broadband(bool enabled) const;
  virtual ActionResult set_vpn_connection(std::string_view name, bool active) const;
  virtual ActionResult connect_wifi(std::string_view ssid, const std::optional<std::string>& password) const = 0;
  virtual ActionResult set_power_profile(PowerProfile profile) const = 0;
  virtual ActionResult toggle_mute() const = 0;
  virtual ActionResult set_mute(bool muted) const;
};

// The dispatcher over the device's services. A slot whose service the device
// does not offer yet answers an error that names the slot.
class RealDispatcher final : public Dispatcher {
public:
  ActionResult set_brightness(float percent) const override;
  ActionResult set_volume(float percent) const override;
  ActionResult set_wifi(bool enabled) const override;
  ActionResult set_bluetooth(bool enabled) const override;
  ActionResult connect_bluetooth(std::string_view address) const override;
  ActionResult disconnect_bluetooth(std::string_view address) const override;
  ActionResult set_wired(bool enabled) const override;
  ActionResult connect_wifi(std::string_view ssid, const std::optional<std::string>& password) const override;
  ActionResult set_power_profile(PowerProfile profile) const override;
  ActionResult toggle_mute() const override;
};

// The error of a slot that no service answers yet.
std::string unsupported_action_text(std::string_view slot);

std::shared_ptr<const Dispatcher> real_dispatcher();

} // namespace os_actions
