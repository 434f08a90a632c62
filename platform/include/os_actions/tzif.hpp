#pragma once
// The offset from UTC of a zone at an instant, from the zone's compiled
// tzdata file (TZif, RFC 8536) under a zoneinfo folder.

#include <os_actions/tz_rule.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os_actions::tzif {

struct Zone {
  // Offset before the first transition.
  std::chrono::seconds initial_offset{};
  // Ascending instants at which the offset changes, and the offset from each.
  std::vector<std::chrono::sys_seconds> transitions;
  std::vector<std::chrono::seconds> offsets;
  // The rule after the last transition; without one the last offset holds.
  std::optional<tz_rule::TzRule> footer;
};

// Reads the 64-bit data of a version 2 or later file, the 32-bit data of a
// version 1 file. A footer that is not a rule is left out; the error says
// why the bytes are not a zone file.
std::expected<Zone, std::string> parse_tzif(std::string_view bytes);

std::chrono::seconds offset_at(const Zone& zone, std::chrono::sys_seconds when);

// A plain relative tzdata name: not empty, not absolute, only [A-Za-z0-9/_+-].
bool is_zone_name(std::string_view zone);

// The offset of `zone` at `when` from its file under `zoneinfo`. A name
// that is not a plain zone name, a file that is missing, lies outside the
// folder (through a link) or is not a zone file reads as UTC.
std::chrono::seconds
utc_offset(const std::filesystem::path& zoneinfo, std::string_view zone, std::chrono::sys_seconds when);

} // namespace os_actions::tzif
