#pragma once
// The installed keyboard layouts, kept between reads: the rules file is
// parsed again only after one of the rules files changed (its size or its
// modification time), so that a published tree built at every query does
// not parse it every time. One window's thread uses it.

#include "input_sources/keyboard_layouts.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace settings {

class KeyboardLayoutCatalog {
public:
  // Over the system's rules files.
  KeyboardLayoutCatalog();
  explicit KeyboardLayoutCatalog(std::vector<std::filesystem::path> rules_files);

  // What load_xkb_layouts gives for the rules files as they are now.
  std::span<const KeyboardLayoutOption> layouts();
  // How often the rules files were read.
  std::size_t reads() const { return read_count; }

private:
  struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;

    bool operator==(const FileStamp&) const = default;
  };

  std::vector<FileStamp> current_stamps() const;

  std::vector<std::filesystem::path> rules_files;
  std::optional<std::vector<FileStamp>> read_stamps;
  std::vector<KeyboardLayoutOption> parsed;
  std::size_t read_count = 0;
};

} // namespace settings
