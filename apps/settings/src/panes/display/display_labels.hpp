#pragma once
// The texts in which the Displays controls show configuration values.

#include "model/display/display_output.hpp"

#include <settings_store/display_config.hpp>
#include <settings_store/hardware.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// The label of the scale row nearest to the factor; the earlier row on a tie.
std::string_view scale_label(double factor);
// The factor of the row with exactly this label.
std::optional<double> parse_scale_label(std::string_view label);
// The label of the warmth row nearest to the kelvin value; the earlier row on a tie.
std::string_view night_light_label(std::uint32_t kelvin);
// The kelvin value of the warmth row with exactly this label.
std::optional<std::uint32_t> parse_night_light_label(std::string_view label);
// "Landscape", "Portrait right", "Upside down" or "Portrait left".
std::string_view transform_label(settings_store::hardware::OutputTransform transform);
// The colour-profile choice that shows the entry's profile: "{name} · {id}"
// when the output's map names it, else "System default".
std::string color_profile_label(const DisplayOutput& output, const settings_store::hardware::OutputConfig& entry);

} // namespace settings::panes
