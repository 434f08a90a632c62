#pragma once
// Display hardware records: an output mode and an output orientation, with
// their JSON forms.
//
// A mode is written as {"width":…,"height":…,"refresh_mhz":…} in that order and
// read from such an object (members in any order, unknown members ignored,
// all three required) or from an array of the three values. An orientation is
// one of the strings "normal", "rotate90", "rotate180", "rotate270"; it is
// also read from an object holding one of them as its single key with null.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace settings_store::hardware {

struct OutputMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refresh_mhz = 0;

  // The text that names this mode in choice lists, for example
  // "1920 × 1080 @ 59.94 Hz". Distinct modes have distinct labels: the
  // refresh rate keeps every significant millihertz digit.
  std::string label() const;

  bool operator==(const OutputMode&) const = default;
};

// The member names of a mode's JSON object, in the order they are written.
inline constexpr std::array<std::string_view, 3> output_mode_member_names = {"width", "height", "refresh_mhz"};

enum class OutputTransform : std::uint8_t { normal, rotate90, rotate180, rotate270 };

// The JSON names of the orientations, indexed by the enumeration's value.
inline constexpr std::array<std::string_view, 4> output_transform_names = {
    "normal", "rotate90", "rotate180", "rotate270"};

std::string_view output_transform_name(OutputTransform transform);
std::optional<OutputTransform> output_transform_from_name(std::string_view name);

// nlohmann adapters for documents that store these records. from_json throws
// nlohmann's own exceptions on a malformed value, as nlohmann adapters do;
// callers catch them at their edge.
void to_json(nlohmann::json& json, const OutputMode& mode);
void from_json(const nlohmann::json& json, OutputMode& mode);
void to_json(nlohmann::json& json, OutputTransform transform);
void from_json(const nlohmann::json& json, OutputTransform& transform);
void to_json(nlohmann::ordered_json& json, const OutputMode& mode);
void from_json(const nlohmann::ordered_json& json, OutputMode& mode);
void to_json(nlohmann::ordered_json& json, OutputTransform transform);
void from_json(const nlohmann::ordered_json& json, OutputTransform& transform);

} // namespace settings_store::hardware
