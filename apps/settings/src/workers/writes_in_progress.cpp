/*
 * Builds one shared, read-only list of writes in progress, all destroyed together when the last
 * holder lets go.
 */
#include "workers/writes_in_progress.hpp"

namespace settings {

WritesInProgress hold_writes(const std::vector<std::filesystem::path>& files) {
  auto held = std::make_shared<std::vector<std::unique_ptr<file_writer::WriteInProgress>>>();
  held->reserve(files.size());
  for (const auto& file : files) {
    held->push_back(std::make_unique<file_writer::WriteInProgress>(file));
  }
  return held;
}

} // namespace settings
