#include <kavo_ui/window.hpp>

namespace kavo_ui {

std::expected<std::unique_ptr<Surface>, std::string> open_window(std::string_view, SurfaceSize) {
  return std::unexpected("this build has no window support");
}

} // namespace kavo_ui
