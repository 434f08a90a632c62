/*
 * Loads shared libraries, resolving all symbols at once and keeping them local, and words the
 * errors for those that fail or prove incomplete.
 */
#include <dynamic_library/dynamic_library.hpp>

namespace dynamic_library {

std::expected<void*, std::string> open(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return std::unexpected("could not load " + file + ": " + (why != nullptr ? why : "unknown error"));
  }
  return handle;
}

// Closes the handle, so the caller must not use it afterwards.
std::string incomplete(void* handle, const std::string& file, const std::string& missing) {
  dlclose(handle);
  return "could not load " + file + ": it has no " + missing;
}

} // namespace dynamic_library
