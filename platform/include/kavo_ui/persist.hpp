#pragma once
// Persistence of widget state between runs. This runtime keeps none: opening
// succeeds with an empty store.

#include <expected>
#include <string>
#include <string_view>

namespace kavo_ui::persist {

struct Store {
  std::string app_id;
};

std::expected<Store, std::string> open(std::string_view app_id);

using Opener = std::expected<Store, std::string> (*)(std::string_view app_id);

} // namespace kavo_ui::persist
