#pragma once
// "Your trusted devices": the certified devices of the active identity, and
// the two-press revocation of one of them with a signed reason.

#include "identity/fleet_device.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/state_document.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

using DeviceKey = std::array<std::uint8_t, 32>;

// What the card shows and the revocation flow changes.
struct TrustedDevices {
  // The list is being read: the first read of a fresh profile writes the
  // default identity, so it runs on a worker.
  bool loading = false;
  std::vector<FleetDevice> devices;
  // Why the list is missing, or why the last revocation failed.
  std::optional<std::string> devices_error;
  std::set<DeviceKey> revoke_pending;
};

inline constexpr std::string_view default_revocation_reason = "Retired";
// What the cards that name devices say until the list is read.
inline constexpr std::string_view trusted_devices_loading = "Loading your trusted devices…";

// "device_mesh.personal_device.{field}.{key}.edit", the key in hex.
std::string personal_device_key(std::string_view field, const DeviceKey& key);

// Construction: the fleet of the active identity; a missing fleet is no error.
TrustedDevices load_trusted_devices();

// After a device joined: the list read again; a failure keeps the list and
// shows why.
void reload_trusted_devices(TrustedDevices& trusted);

// The first sync's seeds: every device's revoke and cancel keys false and its
// reason "Retired".
void seed_trusted_devices(kavo_ui::StateDocument& document, const TrustedDevices& trusted);

// Takes the presses of every device's buttons; a revocation sets
// `status_line`. Answers whether the card changed.
bool take_device_presses(kavo_ui::StateDocument& document,
                         TrustedDevices& trusted,
                         std::optional<std::string>& status_line);

// The controls of the revocations that wait for their confirmation: the
// confirming button, the reason and the Cancel of each.
std::vector<std::string> revocation_choice_ids(const TrustedDevices& trusted);
// A revocation's line shows in the personal pairing card; here the row's
// badge tells it.
WidgetBox trusted_devices_card(const TrustedDevices& trusted);

} // namespace settings::panes
