#pragma once
// The three Continuity cards: the switches, the route between this device
// and the current target, and the recent changes of the local audit.

#include "identity/fleet_device.hpp"
#include "panes/device_mesh/continuity_privacy.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

// Where Continuity would go: the first other device that is not revoked,
// and this device's own certificate when it is not revoked.
struct ContinuityRoute {
  const FleetDevice* target = nullptr;
  const FleetDevice* source = nullptr;
  // The trusted devices have been read; until then the cards say so.
  bool known = true;
};
ContinuityRoute continuity_route(const std::vector<FleetDevice>& devices);

// "{description} Active for {target}.", "… Prepared, but stopped by the
// master switch." or "… Off on this device.".
std::string
capability_description(const ContinuityPrivacy& record, ContinuityCapability capability, const FleetDevice* target);
// "{label} {allowed|stopped} · local record {seconds}".
std::string audit_row_value(const AuditEntry& entry);

// The switches, with the line of what the last change of one did.
WidgetBox continuity_privacy_card(const kavo_actions::Resource& section,
                                  const ContinuityPrivacy& record,
                                  const std::optional<std::string>& line,
                                  const ContinuityRoute& route);
WidgetBox continuity_route_card(const ContinuityRoute& route);
WidgetBox continuity_activity_card(const ContinuityPrivacy& record);

} // namespace settings::panes
