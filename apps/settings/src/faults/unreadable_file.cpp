#include "faults/unreadable_file.hpp"

#include <logging/log.hpp>

#include <string>

namespace settings {

void warn_unreadable_file(std::string_view module, const std::filesystem::path& path, std::string_view reason) {
  logging::warn(module, unreadable_file_warning, {{"path", path.string()}, {"error", std::string(reason)}});
}

} // namespace settings
