#pragma once
// Opening a separate system tool (the VPN app, Disks, Backups, the workspace
// access view, the identity backup tool) for a purpose.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace os_actions::tool_intent {

// The tools, by the number of their intent.
namespace kind {
inline constexpr std::uint8_t vpn_wendo = 1;
// The workspace settings tool; its argument is the view it opens on.
inline constexpr std::uint8_t workspace_access = 3;
inline constexpr std::uint8_t identity_backup = 4;
// The disk utility: partitions, formatting, drive health and removable media.
inline constexpr std::uint8_t disks = 5;
// The backup tool; its argument is the view it opens on (0: its overview).
inline constexpr std::uint8_t backups = 6;
} // namespace kind

// The views of the workspace settings tool.
namespace workspace_view {
inline constexpr std::uint8_t access = 2;
// The current workspace's rules for which application opens each kind of
// file and link.
inline constexpr std::uint8_t app_rules = 3;
} // namespace workspace_view

struct ToolIntent {
  std::uint8_t kind = 0;
  // A one-byte argument some tools take (the view to open).
  std::optional<std::uint8_t> argument;
  // The connection the VPN app opens on.
  std::optional<std::string> connection;

  friend bool operator==(const ToolIntent&, const ToolIntent&) = default;
};

// The workspace settings tool on the current workspace's app rules.
ToolIntent workspace_app_rules();
// The disk utility.
ToolIntent disks();
// The backup tool on its overview.
ToolIntent backups();

// Asks the desktop to open the tool; fails with the error text.
std::expected<void, std::string> open_tool(const ToolIntent& intent);

} // namespace os_actions::tool_intent
