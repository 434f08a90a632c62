/*
 * Finds the XDG base folders from the environment, with the usual fallbacks when a variable is
 * unset or holds no absolute path. The paths are only worked out; nothing is created or checked
 * for existence.
 */
#include <xdg/xdg.hpp>

#include <cstdlib>
#include <string_view>

namespace xdg {
namespace {

std::optional<std::filesystem::path> base_folder(const char* variable, const std::filesystem::path& under_home) {
  const char* value = std::getenv(variable);
  // An empty or relative value counts as unset, so the folder under HOME is used instead. With no
  // usable HOME either, there is no result.
  if (value != nullptr && std::string_view(value).starts_with('/')) {
    return std::filesystem::path(value);
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / under_home;
  }
  return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> config_home() {
  return base_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> data_home() {
  return base_folder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::vector<std::filesystem::path> data_dirs() {
  std::vector<std::filesystem::path> folders;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = value != nullptr ? value : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view item = rest.substr(0, colon);
    // Empty and relative items are skipped: ":/opt/share::data" yields only "/opt/share".
    if (item.starts_with('/')) {
      folders.emplace_back(item);
    }
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  // Also reached when the variable is set but has no absolute item.
  if (folders.empty()) {
    folders.emplace_back("/usr/local/share");
    folders.emplace_back("/usr/share");
  }
  return folders;
}

std::optional<std::filesystem::path> state_home() {
  return base_folder("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

} // namespace xdg
