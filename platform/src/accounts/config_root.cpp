#include <accounts/config_root.hpp>

#include <cstdlib>
#include <string_view>

namespace accounts {

std::optional<std::filesystem::path> config_root() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && std::string_view(xdg).starts_with('/')) {
    return std::filesystem::path(xdg) / "kavo";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".config" / "kavo";
  }
  return std::nullopt;
}

} // namespace accounts
