#pragma once
// The manifest of an installed package: what it is, how it starts and which
// files and links it opens.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::manifest {

class Entrypoint {
public:
  Entrypoint() = default;
  explicit Entrypoint(std::optional<std::string> gui) : gui(std::move(gui)) {}

  // The graphical program; none for a package that only runs in the background.
  const std::optional<std::string>& gui_bin() const { return gui; }

  bool operator==(const Entrypoint&) const = default;

private:
  std::optional<std::string> gui;
};

struct Manifest {
  std::string package_id;
  // "app", "service" …
  std::string kind;
  // May be empty.
  std::string app_id;
  std::optional<std::string> display_name;
  Entrypoint entrypoint;
  std::vector<std::string> file_extensions;
  std::vector<std::string> mime_types;
  std::vector<std::string> url_schemes;

  bool operator==(const Manifest&) const = default;
};

// The manifest at a location that `registry::list_installed` gave; an unknown
// location or an unreadable manifest is an error.
std::expected<Manifest, std::string> read_manifest(std::string_view location);

} // namespace launcher::manifest
