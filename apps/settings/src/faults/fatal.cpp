#include "faults/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace settings {

void fatal(std::string_view module, std::string_view invariant, std::vector<logging::Field> fields) {
  logging::Event event{logging::Level::error,
                       std::string(logging::settings_target),
                       std::string(module),
                       std::string(invariant),
                       std::move(fields)};
  // Straight to stderr, never into a capture: the process ends here, so a
  // recorded event would never be read.
  std::string line = logging::format_line(event);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::abort();
}

} // namespace settings
