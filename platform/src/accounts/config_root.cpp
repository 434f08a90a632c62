/*
 * Gives the "kavo" folder under the XDG config home, or none without one.
 */
#include <accounts/config_root.hpp>

#include <xdg/xdg.hpp>

namespace accounts {

std::optional<std::filesystem::path> config_root() {
  if (auto base = xdg::config_home()) {
    return *base / "kavo";
  }
  return std::nullopt;
}

} // namespace accounts
