#include "identity/identity_root.hpp"

#include <os_actions/system_path.hpp>
#include <xdg/xdg.hpp>

#include <cstdlib>
#include <system_error>

namespace settings {
namespace {

constexpr std::string_view system_identity_folder = "/var/lib/kavo";

} // namespace

std::expected<std::filesystem::path, std::string> identity_root() {
  // An empty variable names no folder: it would read the working folder.
  if (const char* root = std::getenv(identity_root_variable); root != nullptr && *root != '\0') {
    return std::filesystem::path(root);
  }
  // The system folder is the device's own, kept beside its other system files.
  const auto system_root = os_actions::system_path(system_identity_folder);
  std::error_code error;
  if (std::filesystem::is_directory(system_root / "device", error)) {
    return system_root;
  }
  if (auto data = xdg::data_home()) {
    return *data / "kavo";
  }
  return std::unexpected(std::string(no_identity_root_error));
}

} // namespace settings
