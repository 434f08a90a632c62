#pragma once

#include <string>

namespace desktop_policy::defaults {

// An installed application that may be chosen to open files and links.
struct AppCandidate {
  std::string id; // the manifest's application id, else the package id
  std::string display_name;

  bool operator==(const AppCandidate&) const = default;
};

} // namespace desktop_policy::defaults
