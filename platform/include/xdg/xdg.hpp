#pragma once
// The user's base folders by the XDG rules: the variable when it holds an
// absolute path (a relative one is ignored), else the folder under $HOME;
// none when neither is set.

#include <filesystem>
#include <optional>
#include <vector>

namespace xdg {

// $XDG_CONFIG_HOME, else $HOME/.config.
std::optional<std::filesystem::path> config_home();

// $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> data_home();
// The absolute folders of $XDG_DATA_DIRS in their order of precedence, else
// /usr/local/share and /usr/share.
std::vector<std::filesystem::path> data_dirs();
// $XDG_STATE_HOME, else $HOME/.local/state.
std::optional<std::filesystem::path> state_home();

} // namespace xdg
