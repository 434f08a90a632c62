/*
 * Returns the installed layouts from memory and parses the rules files again only when their
 * stamps differ.
 */
#include "input_sources/keyboard_layout_catalog.hpp"

#include "input_sources/xkb_layouts.hpp"

#include <utility>

namespace settings {

KeyboardLayoutCatalog::KeyboardLayoutCatalog()
    : KeyboardLayoutCatalog(std::vector<std::filesystem::path>(xkb_rules_files.begin(), xkb_rules_files.end())) {
}

KeyboardLayoutCatalog::KeyboardLayoutCatalog(std::vector<std::filesystem::path> files) : rules_files(std::move(files)) {
}

KeyboardLayoutCatalog::Stamps KeyboardLayoutCatalog::current_stamps() const {
  Stamps stamps;
  stamps.reserve(rules_files.size());
  for (const auto& file : rules_files) {
    stamps.push_back(stored_file::stamp_of(file));
  }
  return stamps;
}

std::span<const KeyboardLayoutOption> KeyboardLayoutCatalog::layouts() {
  // Stamps are taken before the parse, so a file changed during it differs at the next call.
  auto stamps = current_stamps();
  if (read_stamps != stamps) {
    parsed = load_xkb_layouts(rules_files);
    read_stamps = std::move(stamps);
    read_count += 1;
  }
  // The span views `parsed`, so the next parse invalidates it.
  return parsed;
}

} // namespace settings
