#pragma once
// "Your trusted devices": the certified devices of the active identity, and
// the two-press revocation of one of them with a signed reason.

#include "identity/device_fleet.hpp"
#include "identity/fleet_device.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/state_document.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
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
  // The file the list was read from, which a revocation writes.
  std::optional<std::filesystem::path> fleet_file;
  // The device whose revocation is being written: one at a time, off the
  // window's thread.
  std::optional<DeviceKey> revoking;
};

// A revocation the person confirmed, with its reason as chosen then.
struct Revocation {
  DeviceKey device{};
  std::string label;
  RevocationReason reason = RevocationReason::Retired;
};

// How a revocation ended: the list read again, or why it was not written.
struct RevocationEnd {
  Revocation revocation;
  std::optional<std::string> error;
  std::vector<FleetDevice> devices;
};

// What the presses of the card asked: whether it changed, and a revocation
// to write.
struct DevicePresses {
  bool changed = false;
  std::optional<Revocation> confirmed;
};

inline constexpr std::string_view revoking_label = "Revoking…";

inline constexpr std::string_view default_revocation_reason = "Retired";
// What the cards that name devices say until the list is read.
inline constexpr std::string_view trusted_devices_loading = "Loading your trusted devices…";

// "device_mesh.personal_device.{field}.{key}.edit", the key in hex.
std::string personal_device_key(std::string_view field, const DeviceKey& key);

// The fleet of the active identity, and its file; a missing fleet is no
// error. Reads on a worker: a fresh profile's first look writes the default
// identity.
TrustedDevices load_trusted_devices();

// The first sync's seeds: every device's revoke and cancel keys false and its
// reason "Retired".
void seed_trusted_devices(kavo_ui::StateDocument& document, const TrustedDevices& trusted);

// Takes the presses of every device's buttons. A confirmed revocation is
// marked as being written and handed back to be written off the window's
// thread; none is taken while one is being written.
DevicePresses take_device_presses(kavo_ui::StateDocument& document, TrustedDevices& trusted);

// Signs and writes the revocation, then reads the list again: on a worker.
RevocationEnd write_revocation(const Revocation& revocation);

// How a revocation is answered: "{label} can no longer access your
// workspaces", or the card's line of why it failed.
std::expected<std::string, std::string> revocation_outcome(const RevocationEnd& end);

// The end of the revocation being written: the list read again and
// `status_line` set, or the card says why it failed.
void take_revocation_end(TrustedDevices& trusted, RevocationEnd end, std::optional<std::string>& status_line);

// The controls of the revocations that wait for their confirmation: the
// confirming button, the reason and the Cancel of each.
std::vector<std::string> revocation_choice_ids(const TrustedDevices& trusted);
// A revocation's line shows in the personal pairing card; here the row's
// badge tells it.
WidgetBox trusted_devices_card(const TrustedDevices& trusted);

} // namespace settings::panes
