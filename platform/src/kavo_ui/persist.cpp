/*
 * Makes a store from an app id, with no error path.
 */
#include <kavo_ui/persist.hpp>

namespace kavo_ui::persist {

std::expected<Store, std::string> open(std::string_view app_id) {
  return Store{std::string(app_id)};
}

} // namespace kavo_ui::persist
