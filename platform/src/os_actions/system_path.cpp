#include <os_actions/system_path.hpp>

#include <sim/device_store.hpp>

namespace os_actions {

std::filesystem::path system_path(const std::filesystem::path& path) {
  auto rooted = sim::device_folder() / "system";
  for (const auto& part : path.lexically_normal().relative_path()) {
    if (part != ".." && part != "." && !part.empty()) {
      rooted /= part;
    }
  }
  return rooted;
}

} // namespace os_actions
