#pragma once
// This device's Continuity choices: a master switch, one switch per
// capability and a short local audit of the changes. The record is stored
// as the settings store's "continuity" section and never roams.

#include <array>
#include <cstddef>
#include <cstdint>
#include <file_writer/file_writer.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

enum class ContinuityCapability : std::uint8_t {
  clipboard,
  notifications,
  wifi_settings,
  media,
  display_input,
  file_transfer,
  realtime_sessions,
  typed_gamepad,
  app_continuations,
};

struct CapabilityText {
  ContinuityCapability capability;
  // The record's key and the service's name after "continuity.".
  std::string_view key;
  std::string_view label;
  std::string_view description;
};

inline constexpr std::array<CapabilityText, 9> continuity_capabilities = {{
    {ContinuityCapability::clipboard,
     "clipboard",
     "Clipboard",
     "Share copied text and images with the current certified device."},
    {ContinuityCapability::notifications,
     "notifications",
     "Notifications",
     "Mirror notification content and actions to the current device."},
    {ContinuityCapability::wifi_settings,
     "wifi_settings",
     "Wi-Fi & settings",
     "Offer saved network and compatible personal settings."},
    {ContinuityCapability::media, "media", "Media", "Continue playback and expose media transport controls."},
    {ContinuityCapability::display_input,
     "display_input",
     "Display & input",
     "Allow this device to extend a display or accept remote input."},
    {ContinuityCapability::file_transfer,
     "file_transfer",
     "File transfer",
     "Accept explicit file sends between your certified devices."},
    {ContinuityCapability::realtime_sessions,
     "realtime_sessions",
     "Realtime sessions",
     "Hand off active calls and other live app sessions."},
    {ContinuityCapability::typed_gamepad,
     "typed_gamepad",
     "Typed gamepad forwarding",
     "Forward typed gamepad events, never an untyped input stream."},
    {ContinuityCapability::app_continuations,
     "app_continuations",
     "App continuations",
     "Offer app placement and bounded resume state to your certified devices."},
}};

inline constexpr std::size_t audit_limit = 24;
inline constexpr std::string_view continuity_section = "continuity";

const CapabilityText& capability_text(ContinuityCapability capability);
std::optional<ContinuityCapability> capability_named(std::string_view key);

struct AuditEntry {
  std::uint64_t recorded_at_secs = 0;
  // None for the master switch.
  std::optional<ContinuityCapability> capability;
  bool enabled = false;

  bool operator==(const AuditEntry&) const = default;
};

struct ContinuityPrivacy {
  bool enabled = false;
  // By capability, in the table's order.
  std::array<bool, continuity_capabilities.size()> capabilities{};
  // Oldest first.
  std::vector<AuditEntry> audit;

  bool& allowed(ContinuityCapability capability) { return capabilities[static_cast<std::size_t>(capability)]; }
  bool allowed(ContinuityCapability capability) const { return capabilities[static_cast<std::size_t>(capability)]; }
  bool operator==(const ContinuityPrivacy&) const = default;
};

// Appends the change and keeps the latest entries.
void push_audit_entry(ContinuityPrivacy& record,
                      std::optional<ContinuityCapability> capability,
                      bool enabled,
                      std::uint64_t now);
// Drops the oldest entries beyond the limit.
void keep_latest_audit(ContinuityPrivacy& record);

// The record of the store at `settings_path`, with its latest audit entries:
// read member by member (an absent member is off or empty, one that does
// not read back takes that default, the others keep their stored values; the
// array of the eleven values is read too); the default record without a path
// or when the store cannot be read.
ContinuityPrivacy load_continuity_privacy(const std::optional<std::filesystem::path>& settings_path);
// Queues the store's section with every member of the record written over
// it (the default store without a path), built on `basis`; members this
// version does not know stay. The write, or the store's error text.
std::expected<file_writer::Write, std::string>
save_continuity_privacy(const std::optional<std::filesystem::path>& settings_path,
                        const ContinuityPrivacy& record,
                        const file_writer::Writes& basis = {});

} // namespace settings::panes
