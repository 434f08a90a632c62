#pragma once

#include <cstdlib>
#include <filesystem>

namespace kavo_test {

// A file of the source tree, found through the source root that CTest hands
// every test; __FILE__ is not used because a compiler cache may make it relative.
inline std::filesystem::path source_path(const std::filesystem::path& relative) {
  const char* root = std::getenv("KAVO_SOURCE_DIR");
  return std::filesystem::path(root != nullptr ? root : ".") / relative;
}

} // namespace kavo_test
