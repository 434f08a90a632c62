#pragma once
// The folder of the account store, the sync statuses and the secret vault.

#include <filesystem>
#include <optional>

namespace accounts {

// $XDG_CONFIG_HOME/kavo, else $HOME/.config/kavo; none when neither is set
// (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say).
std::optional<std::filesystem::path> config_root();

} // namespace accounts
