#pragma once
// The folder of the program's own configuration ("settings.json" and friends).

#include <filesystem>
#include <optional>

namespace settings_store {

// $XDG_CONFIG_HOME/kavo, else $HOME/.config/kavo; none when neither is set
// (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say).
std::optional<std::filesystem::path> config_root();

} // namespace settings_store
