#pragma once
// The pieces of the Sound page that name devices: the option table of a
// device list, shared by the device choosers and the stream routes.

#include "panes/audio/audio_tool.hpp"
#include "section_nodes/audio_decoders.hpp"

#include <vector>

namespace settings::panes {

// The entries' names with their ids, in list order.
AudioOptionTable device_option_table(const std::vector<AudioDeviceEntry>& entries);

// The entries' names, in list order.
std::vector<std::string> device_names(const std::vector<AudioDeviceEntry>& entries);

} // namespace settings::panes
