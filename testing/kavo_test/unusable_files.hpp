#pragma once
// Things that stand where a stored file is expected and cannot be read as
// one: a folder, a FIFO without a writer and a file far larger than any
// document (sparse, so it costs no disk).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_test {

enum class UnusableFile { folder, fifo, huge };

inline constexpr std::size_t huge_file_size = 64 * 1024 * 1024;

inline std::string_view unusable_file_name(UnusableFile kind) {
  switch (kind) {
  case UnusableFile::folder:
    return "folder";
  case UnusableFile::fifo:
    return "fifo";
  case UnusableFile::huge:
    return "huge";
  }
  return "";
}

inline const std::vector<UnusableFile>& unusable_files() {
  static const std::vector<UnusableFile> all{UnusableFile::folder, UnusableFile::fifo, UnusableFile::huge};
  return all;
}

// Puts `kind` at `path`, replacing whatever is there.
inline void place_unusable_file(const std::filesystem::path& path, UnusableFile kind) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove_all(path);
  switch (kind) {
  case UnusableFile::folder:
    std::filesystem::create_directory(path);
    return;
  case UnusableFile::fifo:
    if (::mkfifo(path.c_str(), 0600) != 0) {
      throw std::runtime_error("mkfifo failed for " + path.string());
    }
    return;
  case UnusableFile::huge: {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      throw std::runtime_error("could not create " + path.string());
    }
    std::fputc('{', file);
    std::fclose(file);
  }
    if (::truncate(path.c_str(), static_cast<off_t>(huge_file_size)) != 0) {
      throw std::runtime_error("truncate failed for " + path.string());
    }
    return;
  }
}

} // namespace kavo_test
