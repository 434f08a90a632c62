#include <atomic_file/atomic_file.hpp>

#include <text_forms/errno_text.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace atomic_file {
namespace {

using text_forms::errno_text;

constexpr mode_t private_mode = 0700;

std::unexpected<std::string> not_private(const std::filesystem::path& folder, std::string_view why) {
  return std::unexpected("the folder " + folder.string() + " is not private: " + std::string(why));
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

} // namespace

Result create_folders(const std::filesystem::path& folder, mode_t mode) {
  if (folder.empty() || is_folder(folder)) {
    return {};
  }
  if (auto parent = folder.parent_path(); parent != folder) {
    if (auto made = create_folders(parent, mode); !made) {
      return made;
    }
  }
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
    return std::unexpected("could not create the folder " + folder.string() + ": " + errno_text(errno));
  }
  if (!is_folder(folder)) {
    return std::unexpected("could not create the folder " + folder.string() + ": " + errno_text(ENOTDIR));
  }
  return {};
}

Result ensure_private_folder(const std::filesystem::path& folder) {
  if (auto parent = folder.parent_path(); !parent.empty()) {
    if (auto made = create_folders(parent); !made) {
      return made;
    }
  }
  if (::mkdir(folder.c_str(), private_mode) != 0 && errno != EEXIST) {
    return std::unexpected("could not create the folder " + folder.string() + ": " + errno_text(errno));
  }
  // Checked without following links: a link planted under the name would
  // lead somewhere another user chose.
  struct stat seen {};
  if (::lstat(folder.c_str(), &seen) != 0) {
    return std::unexpected("could not use the folder " + folder.string() + ": " + errno_text(errno));
  }
  if (!S_ISDIR(seen.st_mode)) {
    return not_private(folder, "it is not a folder");
  }
  if (seen.st_uid != ::geteuid()) {
    return not_private(folder, "it belongs to another user");
  }
  if ((seen.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return not_private(folder, "other users can write to it");
  }
  if ((seen.st_mode & 07777) != private_mode && ::chmod(folder.c_str(), private_mode) != 0) {
    return std::unexpected("could not make the folder " + folder.string() + " private: " + errno_text(errno));
  }
  return {};
}

} // namespace atomic_file
