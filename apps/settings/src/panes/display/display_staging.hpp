#pragma once
// Reading the per-output controls into a display configuration: the mode,
// position and mirroring texts and the mode two mirrored outputs share.

#include "model/display/display_output.hpp"

#include <settings_store/display_config.hpp>
#include <settings_store/hardware.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The first mode whose label is exactly the text.
std::optional<settings_store::hardware::OutputMode>
find_mode_by_label(std::span<const settings_store::hardware::OutputMode> modes, std::string_view text);

// Of the mirroring output's modes that the mirrored output lists too, the
// largest (then the fastest); on a full tie the later one.
std::optional<settings_store::hardware::OutputMode>
largest_common_mode(std::span<const settings_store::hardware::OutputMode> mirroring,
                    std::span<const settings_store::hardware::OutputMode> mirrored);

// "Automatic", then "Left of {title}", "Right of …", "Above of …", "Below of …"
// for every other output in display order.
std::vector<std::string> position_choices(const DisplayOutput& output, const std::vector<DisplayOutput>& outputs);

// "Extend workspace", then "Mirror {title}" for every other output.
std::vector<std::string> mirror_choices(const DisplayOutput& output, const std::vector<DisplayOutput>& outputs);

// "Mirror {title}" of the mirrored output when it is listed, else "Extend
// workspace".
std::string mirror_choice_text(const std::vector<DisplayOutput>& outputs, const std::optional<std::string>& mirrored);

// The validation input: the probed outputs' capabilities in display order.
std::vector<settings_store::hardware::OutputCapabilities>
output_capabilities(const std::vector<DisplayOutput>& outputs);

} // namespace settings::panes
