#pragma once
// The words the Agent Models page and its messages use for fits, phases,
// model actions and sizes.

#include "local_models/model_actions.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace settings::panes {

// "Excellent fit", "Good fit", "Will run, with limits", "Not enough memory".
std::string_view hardware_fit_label(HardwareFit fit);
// "Downloading", "Installing", "Running", "Ready" or "Needs attention".
std::string_view local_model_phase_label(const LocalModelPhase& phase);
// "Start", "Stop", "Remove…", "Retry install".
std::string_view model_action_label(ModelAction action);
// Bytes in GiB with one decimal: "4.2 GiB".
std::string format_gib(std::uint64_t bytes);

} // namespace settings::panes
