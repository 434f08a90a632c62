#pragma once
// One output's card on the Displays page: its ten rows, each control bound
// to the output's published action.

#include "model/display/display_output.hpp"
#include "rows/setting_rows.hpp"

#include <settings_store/display_config.hpp>

#include <vector>

namespace settings::panes {

// `entry` gives the placeholders: what the output uses when its control has
// recorded nothing.
WidgetBox output_card(const DisplayOutput& output,
                      const std::vector<DisplayOutput>& outputs,
                      const settings_store::hardware::OutputConfig& entry);

} // namespace settings::panes
