#pragma once
// What the page shows of this device when the local model service does not
// answer at all: the fit its memory allows, from the kernel's memory report.

#include "local_models/local_model_snapshot.hpp"

#include <filesystem>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view meminfo_file = "/proc/meminfo";

// The snapshot with the hardware assessment made from "MemTotal:" of the
// memory report at `meminfo` (8 GiB when it cannot be read), and nothing else.
LocalModelSnapshot fallback_snapshot(const std::filesystem::path& meminfo);

} // namespace settings::panes
