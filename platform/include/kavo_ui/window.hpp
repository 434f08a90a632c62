#pragma once
// The window a launch shows its frames in, when the process has a display.

#include <kavo_ui/surface.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kavo_ui {

// A window of the given size titled for the application, or why there is
// none; the launcher then runs headless.
std::expected<std::unique_ptr<Surface>, std::string> open_window(std::string_view app_id, SurfaceSize size);

} // namespace kavo_ui
