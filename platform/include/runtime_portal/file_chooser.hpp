#pragma once
// The desktop portal's file chooser: the person picks files in a dialog the
// desktop draws, so the application needs no access to the rest of the disk.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace runtime_portal {

struct FileChooser {
  // Opens a chooser titled `title` and waits for the person. The chosen
  // files' paths (none when the chooser was cancelled), or the portal's
  // error text.
  static std::expected<std::vector<std::string>, std::string> open(std::string_view title);
};

} // namespace runtime_portal
