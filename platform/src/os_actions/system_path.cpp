#include <os_actions/system_path.hpp>

#include <sim/device_store.hpp>

namespace os_actions {

std::filesystem::path system_path(const std::filesystem::path& path) {
  return sim::system_file(path);
}

} // namespace os_actions
