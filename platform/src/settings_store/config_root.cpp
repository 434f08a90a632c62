/*
 * Places the settings folder under the user's config home, or gives none.
 */
#include <settings_store/config_root.hpp>

#include <xdg/xdg.hpp>

namespace settings_store {

std::optional<std::filesystem::path> config_root() {
  if (auto base = xdg::config_home()) {
    return *base / "kavo";
  }
  return std::nullopt;
}

} // namespace settings_store
