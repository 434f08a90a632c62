#pragma once
// The packages installed on the device, in the registry's order. Every call
// that may fail carries the registry's error text.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::registry {

struct InstalledPackage {
  std::string package_id;
  // Where the package's manifest lives; `manifest::read_manifest` takes it.
  std::string manifest_location;

  bool operator==(const InstalledPackage&) const = default;
};

std::expected<std::vector<InstalledPackage>, std::string> list_installed();

// The installed package's display name; the id itself for a package that is
// not installed, has no name or cannot be read. Always some text.
std::string display_name_for_package_id(std::string_view package_id);

} // namespace launcher::registry
