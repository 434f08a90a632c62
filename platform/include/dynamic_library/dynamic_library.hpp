#pragma once
// A library opened when first needed rather than when the program starts,
// and its entry points found by name (libcurl, ICU).

#include <dlfcn.h>

#include <expected>
#include <string>

namespace dynamic_library {

// Opens `file` (a name the loader searches for, or a path), local so that
// its names never stand in for another library's; it stays loaded unless
// closed. An error says which file failed and why.
std::expected<void*, std::string> open(const std::string& file);

// Finds one entry point and gives it its declared type; else names it in
// `missing`.
template <class Function> bool find(void* handle, const char* name, Function& target, std::string& missing) {
  void* found = dlsym(handle, name);
  if (found == nullptr) {
    missing = name;
    return false;
  }
  target = reinterpret_cast<Function>(found);
  return true;
}

// The error of a library without one of the entry points: closes it.
std::string incomplete(void* handle, const std::string& file, const std::string& missing);

// The process's copy of a library, loaded once into a function-local static:
// a pointer to it, or the same error every time.
template <class Library>
std::expected<const Library*, std::string> held(const std::expected<Library, std::string>& loaded) {
  if (!loaded) {
    return std::unexpected(loaded.error());
  }
  return &*loaded;
}

} // namespace dynamic_library
