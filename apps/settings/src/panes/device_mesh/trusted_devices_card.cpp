/*
 * Lists the identity's devices and runs the revocation of one of them through state held in
 * TrustedDevices. A first press puts a device in `revoke_pending`, which swaps its single row for
 * a confirmation with a reason and a Cancel. A second press moves it from there to `revoking` and
 * hands back a Revocation for a worker to write. The worker's RevocationEnd then comes back
 * through take_revocation_end(), which clears `revoking` and lets the next one begin. Presses
 * arrive as flags in the state document, under keys built from the field and the device key.
 */
#include "panes/device_mesh/trusted_devices_card.hpp"

#include "actions/state_values.hpp"
#include "rows/status_line.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>
#include <span>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr std::string_view revoke_field = "revoke";
constexpr std::string_view cancel_field = "cancel";
constexpr std::string_view reason_field = "reason";
constexpr std::string_view revoked_suffix = " can no longer access your workspaces";
constexpr std::string_view devices_unavailable_prefix = "Device list unavailable: ";
// Asked, confirming, being written: the button keeps one width whatever it
// says.
constexpr std::array<std::string_view, 3> revoke_labels = {"Decommission", "Revoke access", revoking_label};
// These texts are what reason_from() compares with, so renaming one here alone would turn that
// choice into Retired.
constexpr std::array<std::string_view, 4> reason_choices = {"Retired", "Lost", "Stolen", "Compromised"};

// An absent text equals none of the names, so both no choice and an unknown one end as Retired,
// the default the dropdown shows.
RevocationReason reason_from(const std::optional<std::string>& text) {
  if (text == "Lost") {
    return RevocationReason::Lost;
  }
  if (text == "Stolen") {
    return RevocationReason::Stolen;
  }
  if (text == "Compromised") {
    return RevocationReason::Compromised;
  }
  return RevocationReason::Retired;
}

// Copies the key, label and reason out at the moment of the press, so the worker needs neither the
// document nor the device list, and a later change of the dropdown has no effect.
Revocation confirmed_revocation(const kavo_ui::StateDocument& document, const FleetDevice& device) {
  const auto reason = reason_from(state_text_at(document, personal_device_key(reason_field, device.device_public_key)));
  return Revocation{device.device_public_key, device.label, reason};
}

WidgetBox device_button(std::string_view field,
                        const FleetDevice& device,
                        std::string_view label,
                        bool enabled,
                        std::span<const std::string_view> labels = {}) {
  // One string serves as both the widget's id and its action key, so each device's buttons stay
  // distinct.
  const auto key = personal_device_key(field, device.device_public_key);
  return boxed(kavo_ui::Button(key, std::string(label), key).with_enabled(enabled).with_labels(labels));
}

// It takes the place of "Decommission": it is read before it is pressed.
WidgetBox revoke_button(const FleetDevice& device, bool writing) {
  // The same key as the "Decommission" button it replaces. Both presses raise the same flag, and
  // only membership in `revoke_pending` tells a request from a confirmation.
  const auto key = personal_device_key(revoke_field, device.device_public_key);
  return boxed(kavo_ui::Button(key, std::string(revoke_labels[1]), key)
                   .with_enabled(!device.this_device && !device.revoked && !writing)
                   .with_labels(revoke_labels)
                   .arms_after_shown());
}

std::string fingerprint_text(const FleetDevice& device) {
  return "Identity fingerprint · " + device.fingerprint;
}

// Three rows stand in for the device's one: the confirming button, the reason, and the warning
// with Cancel. Cancel stays enabled while another revocation is written, since it only withdraws
// the request.
void pending_rows(std::vector<WidgetBox>& rows, const FleetDevice& device, bool writing) {
  rows.push_back(described_setting_row(device.label, fingerprint_text(device), revoke_button(device, writing)));
  const auto reason_key = personal_device_key(reason_field, device.device_public_key);
  std::vector<std::string> choices(reason_choices.begin(), reason_choices.end());
  rows.push_back(
      described_setting_row_fixed("Why is access ending?",
                                  "This reason is signed into your device history and cannot be changed later.",
                                  boxed(kavo_ui::Dropdown(std::move(choices), reason_key)
                                            .with_id(reason_key)
                                            .with_placeholder(std::string(default_revocation_reason)))));
  rows.push_back(described_setting_row(
      "Access ends permanently",
      "The device stops receiving and authoring new workspace changes. Data already on it is not remotely erased; "
      "change account passwords too if it is lost or stolen.",
      device_button(cancel_field, device, "Cancel", true)));
}

// The order of the tests matters: a revoked device shows that badge whatever else is true of it,
// and this device and home servers get a badge in place of a button.
WidgetBox device_control(const FleetDevice& device, const TrustedDevices& trusted) {
  if (device.revoked) {
    return tone_badge("Revoked", device.this_device ? 0 : 2);
  }
  if (device.this_device) {
    return tone_badge("This device", 0);
  }
  if (device.can_act_as_host) {
    return tone_badge("Home server", 2);
  }
  // A confirmed device has already left `revoke_pending`, so it is drawn here, with a disabled
  // button that says it is being revoked. The other devices' buttons below are disabled until that
  // write ends.
  if (trusted.revoking == device.device_public_key) {
    return device_button(revoke_field, device, revoking_label, false, revoke_labels);
  }
  return device_button(revoke_field, device, revoke_labels[0], !trusted.revoking, revoke_labels);
}

} // namespace

std::string personal_device_key(std::string_view field, const DeviceKey& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "device_mesh.personal_device.";
  text += field;
  text += '.';
  // Two hex digits for each byte, high half first, so 0xa3 gives "a3" and the 32 bytes always give
  // 64 characters. The fixed width keeps different devices from sharing a key.
  for (auto byte : key) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  text += ".edit";
  return text;
}

std::vector<std::string> revocation_choice_ids(const TrustedDevices& trusted) {
  std::vector<std::string> ids;
  for (const auto& key : trusted.revoke_pending) {
    for (auto field : {revoke_field, reason_field, cancel_field}) {
      ids.push_back(personal_device_key(field, key));
    }
  }
  return ids;
}

TrustedDevices load_trusted_devices() {
  TrustedDevices trusted;
  auto devices = load_active_fleet();
  if (devices) {
    trusted.devices = std::move(*devices);
  } else if (devices.error().kind != IdentityErrorKind::not_found) {
    trusted.devices_error = devices.error().display();
  }
  if (auto file = active_fleet_file()) {
    trusted.fleet_file = std::move(*file);
  }
  return trusted;
}

// The reason is seeded with the same text the dropdown uses as its placeholder, so what is shown
// and what would be signed agree before any choice is made.
void seed_trusted_devices(kavo_ui::StateDocument& document, const TrustedDevices& trusted) {
  for (const auto& device : trusted.devices) {
    put_state(document, personal_device_key(revoke_field, device.device_public_key), false);
    put_state(document, personal_device_key(cancel_field, device.device_public_key), false);
    put_state_string(document, personal_device_key(reason_field, device.device_public_key), default_revocation_reason);
  }
}

DevicePresses take_device_presses(kavo_ui::StateDocument& document, TrustedDevices& trusted) {
  DevicePresses presses;
  for (const auto& device : trusted.devices) {
    const auto& key = device.device_public_key;
    // Cancel is handled before revoke. If both flags are up in one pass, the request is withdrawn
    // first and the revoke press merely opens a new one, so the pair cannot confirm a revocation.
    if (take_state_flag(document, personal_device_key(cancel_field, key))) {
      trusted.revoke_pending.erase(key);
      presses.changed = true;
    }
    // While one is being written its buttons are drawn disabled: a press
    // that got through anyway does nothing.
    if (!take_state_flag(document, personal_device_key(revoke_field, key)) || trusted.revoking) {
      continue;
    }
    // Erasing something means this was the second press. Setting `revoking` inside the loop also
    // makes later devices in the same pass drop their revoke presses, so one call confirms at most
    // one revocation.
    if (trusted.revoke_pending.erase(key) > 0) {
      trusted.revoking = key;
      presses.confirmed = confirmed_revocation(document, device);
      presses.changed = true;
    } else if (!device.this_device && !device.revoked) {
      // First press: nothing is written yet, the device only starts waiting for its confirmation.
      // This device and revoked ones cannot enter the set.
      trusted.revoke_pending.insert(key);
      presses.changed = true;
    }
  }
  return presses;
}

RevocationEnd write_revocation(const Revocation& revocation) {
  RevocationEnd end{revocation, std::nullopt, {}};
  // When recording fails the list is not read again; the error goes back alone and `devices` stays
  // empty.
  if (auto recorded = record_revocation(revocation.device, revocation.reason); !recorded) {
    end.error = recorded.error().display();
    return end;
  }
  if (auto reloaded = load_active_fleet()) {
    end.devices = std::move(*reloaded);
  }
  return end;
}

std::expected<std::string, std::string> revocation_outcome(const RevocationEnd& end) {
  if (end.error) {
    return std::unexpected(std::string(devices_unavailable_prefix) + *end.error);
  }
  return end.revocation.label + std::string(revoked_suffix);
}

void take_revocation_end(TrustedDevices& trusted, RevocationEnd end, std::optional<std::string>& status_line) {
  // Cleared on success and failure alike; otherwise the revoke buttons would stay disabled and
  // further presses would be dropped.
  trusted.revoking.reset();
  if (end.error) {
    // Stored without the prefix, which the card adds when it draws the line. The earlier device
    // list and the status line are left as they were.
    trusted.devices_error = std::move(end.error);
    return;
  }
  // Dereferencing is sound because the error case has returned above, and revocation_outcome() has
  // a value whenever there is no error.
  status_line = *revocation_outcome(end);
  trusted.devices = std::move(end.devices);
  trusted.devices_error.reset();
}

WidgetBox trusted_devices_card(const TrustedDevices& trusted) {
  std::vector<WidgetBox> rows;
  for (const auto& device : trusted.devices) {
    if (trusted.revoke_pending.contains(device.device_public_key)) {
      pending_rows(rows, device, trusted.revoking.has_value());
    } else {
      rows.push_back(described_setting_row(device.label, fingerprint_text(device), device_control(device, trusted)));
    }
  }
  if (trusted.loading) {
    rows.push_back(caption_text(trusted_devices_loading));
  } else if (trusted.devices.empty() && !trusted.devices_error) {
    rows.push_back(caption_text("This device appears here after identity setup completes."));
  }
  // A revocation that fails says so where nothing moves.
  return card_with_line("Your trusted devices",
                        trusted.devices_error
                            ? std::optional(std::string(devices_unavailable_prefix) + *trusted.devices_error)
                            : std::nullopt,
                        section_box(std::move(rows)));
}

} // namespace settings::panes
