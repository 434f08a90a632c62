#pragma once
// The output of the live display hardware snapshot that a display operation
// names by its connector.

#include <settings_store/display_snapshot.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view no_live_display_snapshot = "live display capabilities are unavailable";
inline constexpr std::string_view live_output_gone = "display output is no longer available";

// The output with exactly this connector; never null on success.
std::expected<const settings_store::hardware::OutputDescriptor*, std::string>
find_live_output(const std::optional<settings_store::hardware::DisplayHardwareSnapshot>& snapshot,
                 std::string_view connector);

} // namespace settings
