#pragma once
// The desktop portal's address opener: hands an address to the person's
// browser (or the application that handles its scheme).

#include <expected>
#include <string>
#include <string_view>

namespace runtime_portal {

struct OpenUri {
  // Fails with the portal's error text.
  static std::expected<void, std::string> open(std::string_view uri);
};

} // namespace runtime_portal
