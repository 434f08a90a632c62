/*
 * Turns the stored Continuity record and the device list into three cards and their texts.
 * continuity_route picks at most one source and one target from the devices; the privacy and route
 * cards then word themselves from that route, while the activity card needs only the record. The
 * route holds pointers into the device list, so the list must outlive it and stay unchanged while
 * cards are built. Until route.known is true, the cards show the loading text wherever the answer
 * depends on the devices.
 */
#include "panes/device_mesh/continuity_cards.hpp"

#include "panes/device_mesh/mesh_controls.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/device_mesh_resource.hpp"

#include <algorithm>

namespace settings::panes {
namespace {

constexpr std::string_view no_target = "No certified target";
constexpr std::string_view master_id = "device_mesh.continuity.enabled";
constexpr std::string_view master_action = "continuity-enabled";
constexpr std::size_t shown_activity = 6;

// "continuity-wifi-settings" for "wifi_settings".
std::string capability_action(std::string_view key) {
  std::string action = "continuity-" + std::string(key);
  // The record's keys use underscores and the action names use hyphens, so both come from the one
  // table key and cannot drift apart.
  std::replace(action.begin(), action.end(), '_', '-');
  return action;
}

// Whether a capability is active for the target is not known before the
// trusted devices are read.
std::string described(const ContinuityPrivacy& record, ContinuityCapability capability, const ContinuityRoute& route) {
  // Only a capability that is allowed with the master switch on depends on the target. For the
  // other two states the final text is already certain, so it is shown even while the devices
  // load.
  if (!route.known && record.enabled && record.allowed(capability)) {
    return std::string(capability_text(capability).description) + " " + std::string(trusted_devices_loading);
  }
  return capability_description(record, capability, route.target);
}

} // namespace

ContinuityRoute continuity_route(const std::vector<FleetDevice>& devices) {
  // known keeps its default of true here, so a caller whose devices are not read yet must clear
  // it. An empty list otherwise reads as "no target", not as "loading".
  ContinuityRoute route;
  for (const auto& device : devices) {
    if (device.revoked) {
      continue;
    }
    // A reference to the pointer itself, so one test fills either end and the first match wins.
    // With A revoked, B this device, then C and D, the source is B and the target is C.
    auto& slot = device.this_device ? route.source : route.target;
    if (slot == nullptr) {
      slot = &device;
    }
  }
  return route;
}

std::string
capability_description(const ContinuityPrivacy& record, ContinuityCapability capability, const FleetDevice* target) {
  const std::string description(capability_text(capability).description);
  // The capability's own switch is tested before the master switch: with both off the text is "Off
  // on this device.", and "Prepared" appears only for a choice that would work once the master is
  // on.
  if (!record.allowed(capability)) {
    return description + " Off on this device.";
  }
  if (!record.enabled) {
    return description + " Prepared, but stopped by the master switch.";
  }
  const std::string_view shown = target != nullptr ? std::string_view(target->label) : no_target;
  return description + " Active for " + std::string(shown) + ".";
}

std::string audit_row_value(const AuditEntry& entry) {
  const std::string_view label = entry.capability ? capability_text(*entry.capability).label : "All Continuity";
  return std::string(label) + (entry.enabled ? " allowed" : " stopped") + " · local record " +
         std::to_string(entry.recorded_at_secs);
}

WidgetBox continuity_privacy_card(const kavo_actions::Resource& section,
                                  const ContinuityPrivacy& record,
                                  const std::optional<std::string>& line,
                                  const ContinuityRoute& route) {
  auto list = widget_list(described_setting_row(
      "Allow Continuity from this device",
      "Master device-local kill switch. Turning it off stops every facet immediately without forgetting individual "
      "choices.",
      switch_control(device_mesh_toggle_binding(section, master_action), master_id, record.enabled)));
  for (const auto& row : continuity_capabilities) {
    // The switch shows the stored choice, not whether it takes effect, so turning the master off
    // leaves each row as the person set it.
    list.push_back(described_setting_row(row.label,
                                         described(record, row.capability, route),
                                         switch_control(device_mesh_toggle_binding(section, capability_action(row.key)),
                                                        "device_mesh.continuity." + std::string(row.key),
                                                        record.allowed(row.capability))));
  }
  list.push_back(
      caption_text("These hardware and privacy choices stay on this device. They are not copied by settings sync."));
  return card_with_line("Continuity privacy", line, section_box(std::move(list)));
}

WidgetBox continuity_route_card(const ContinuityRoute& route) {
  std::vector<WidgetBox> list;
  // Must come before the pointer tests: with unread devices both pointers may be null, and the
  // card would claim there is no target.
  if (!route.known) {
    list.push_back(value_row("Current target", std::string(trusted_devices_loading)));
    list.push_back(value_row("Source", std::string(trusted_devices_loading)));
    return card_box("Current Continuity route", section_box(std::move(list)));
  }
  if (route.target != nullptr) {
    list.push_back(value_row("Current target", route.target->label));
    list.push_back(caption_text("Certified by your Kavo identity · fingerprint " + route.target->fingerprint +
                                ". Private keys and pairing credentials never appear here."));
  } else {
    list.push_back(value_row("Current target", no_target));
    list.push_back(caption_text("Add another personal device to make it an eligible Continuity target."));
  }
  if (route.source != nullptr) {
    list.push_back(value_row("Source", route.source->label + " · certified fingerprint " + route.source->fingerprint));
  } else {
    list.push_back(value_row("Source", "This source is not yet present in the certified-device fleet."));
  }
  if (route.target == nullptr) {
    list.push_back(
        caption_text("No capability can become active until another non-revoked certified device is available."));
  }
  return card_box("Current Continuity route", section_box(std::move(list)));
}

WidgetBox continuity_activity_card(const ContinuityPrivacy& record) {
  std::vector<WidgetBox> list;
  if (record.audit.empty()) {
    list.push_back(caption_text("No local Continuity control changes have been recorded yet."));
    return card_box("Recent Continuity activity", section_box(std::move(list)));
  }
  // The 24 is written into the text by hand and matches audit_limit; a change to the limit has to
  // be made here too.
  list.push_back(caption_text("Only the latest 24 control changes stay on this device. Clipboard data, notification "
                              "text, file names, session credentials, addresses, and input payloads are never "
                              "logged."));
  // The smaller count keeps the reverse walk below from passing the end. The audit is oldest
  // first, so walking backwards shows the newest on top: of 24 entries, those at indexes 23 down
  // to 18; of 4, all four.
  const auto shown = std::min(record.audit.size(), shown_activity);
  for (auto entry = record.audit.rbegin(); entry != record.audit.rbegin() + static_cast<std::ptrdiff_t>(shown);
       ++entry) {
    list.push_back(value_row("Local policy change", audit_row_value(*entry)));
  }
  return card_box("Recent Continuity activity", section_box(std::move(list)));
}

} // namespace settings::panes
