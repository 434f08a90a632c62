#include <os_actions/system_path.hpp>

#include <sim/device_store.hpp>

namespace os_actions {

std::filesystem::path system_path(const std::filesystem::path& path) {
  // The device's folder holds its files once its store has opened.
  (void)sim::device();
  return sim::system_file(path);
}

} // namespace os_actions
