#pragma once
// How each request changes the relay configuration. Every change returns
// the text of its failure, and a failed one changes nothing.

#include "pane_lists/list_orders.hpp"

#include <kavo_relay/relay_config.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view unsupported_role_message = "unsupported device role";
inline constexpr std::string_view unsupported_replication_message = "unsupported replication policy";
inline constexpr std::string_view unsupported_service_message = "unsupported device service";
inline constexpr std::string_view unsupported_continuity_message = "unsupported Continuity capability";
inline constexpr std::string_view workspace_gone_message = "workspace is no longer available on this device";

// A serving role makes the device, its relay and its bindings serve; the
// always-on server also keeps full copies, binding every known workspace
// when it had none.
std::optional<std::string>
set_device_role(kavo_relay::RelayConfig& config, const std::vector<WorkspaceEntry>& workspaces, std::string_view role);
std::optional<std::string> set_replication_policy(kavo_relay::RelayConfig& config, std::string_view replication);
// Only a workspace of the known list can be kept; an existing binding stays
// as it is.
std::optional<std::string> set_workspace_available(kavo_relay::RelayConfig& config,
                                                   const std::vector<WorkspaceEntry>& workspaces,
                                                   std::uint64_t id,
                                                   bool enabled);
// The flag of one of the four relay services; none for another name.
bool* relay_service_flag(kavo_relay::RelayConfig& config, std::string_view service);

} // namespace settings::panes
