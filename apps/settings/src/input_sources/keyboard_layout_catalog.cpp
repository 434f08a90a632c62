#include "input_sources/keyboard_layout_catalog.hpp"

#include "input_sources/xkb_layouts.hpp"

#include <system_error>
#include <utility>

namespace settings {

KeyboardLayoutCatalog::KeyboardLayoutCatalog()
    : KeyboardLayoutCatalog(std::vector<std::filesystem::path>(xkb_rules_files.begin(), xkb_rules_files.end())) {
}

KeyboardLayoutCatalog::KeyboardLayoutCatalog(std::vector<std::filesystem::path> files) : rules_files(std::move(files)) {
}

std::vector<KeyboardLayoutCatalog::FileStamp> KeyboardLayoutCatalog::current_stamps() const {
  std::vector<FileStamp> stamps;
  stamps.reserve(rules_files.size());
  for (const auto& file : rules_files) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (!error) {
      stamp.modified = std::filesystem::last_write_time(file, error);
      stamp.exists = !error;
    }
    if (!stamp.exists) {
      stamp = FileStamp{};
    }
    stamps.push_back(stamp);
  }
  return stamps;
}

std::span<const KeyboardLayoutOption> KeyboardLayoutCatalog::layouts() {
  auto stamps = current_stamps();
  if (read_stamps != stamps) {
    parsed = load_xkb_layouts(rules_files);
    read_stamps = std::move(stamps);
    read_count += 1;
  }
  return parsed;
}

} // namespace settings
