/*
 * Builds the dotted state keys of a device's controls from the last part of its path, so two paths
 * with the same ending share their keys.
 */
#include "panes/bluetooth/bluetooth_keys.hpp"

#include <algorithm>

namespace settings::panes {

std::string device_path_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string segment(slash == std::string_view::npos ? path : path.substr(slash + 1));
  std::ranges::replace(segment, '.', '_');
  return segment;
}

std::string bluetooth_device_key(std::string_view path, std::string_view action) {
  return "bluetooth.device." + device_path_segment(path) + "." + std::string(action);
}

} // namespace settings::panes
