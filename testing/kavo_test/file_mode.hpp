#pragma once
// Test helpers for permission bits: a file's mode, and a umask held for the
// length of a scope.

#include <sys/stat.h>

#include <filesystem>

namespace kavo_test {

// The permission bits of what `path` names, through a symbolic link.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The permission bits of `path` itself, not of what a link points to.
inline mode_t own_mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
  mode_t previous;
};

} // namespace kavo_test
