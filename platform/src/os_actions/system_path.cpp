#include <os_actions/system_path.hpp>

#include <sim/device_store.hpp>

namespace os_actions {

std::filesystem::path system_path(const std::filesystem::path& path) {
  // The device's folder holds its files once its store has opened.
  open_device();
  return sim::system_file(path);
}

void open_device() {
  (void)sim::device();
}

} // namespace os_actions
