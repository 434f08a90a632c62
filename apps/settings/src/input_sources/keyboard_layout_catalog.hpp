#pragma once
// The installed keyboard layouts, kept between reads: the rules file is
// parsed again only after one of the rules files changed (was replaced, or
// its size, mode or times changed), so that a published tree built at every query does
// not parse it every time. One window's thread uses it.

#include "input_sources/keyboard_layouts.hpp"

#include <stored_file/stored_file.hpp>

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
  using Stamps = std::vector<std::optional<stored_file::Stamp>>;
  Stamps current_stamps() const;

  std::vector<std::filesystem::path> rules_files;
  std::optional<Stamps> read_stamps;
  std::vector<KeyboardLayoutOption> parsed;
  std::size_t read_count = 0;
};

} // namespace settings
