#pragma once
// The fixture of the settings window's tests: the window in the test driver
// (on a launch description and options of the test's own when given), the
// action road that agents and bound controls take, and a section shown. The
// fixture runs the first frames its own way. The window closes in TearDown,
// before the fixture's sandbox and device go.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/scrollable.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kavo_test {

// Driver options for a window of `size` (none: the window's default size).
inline kavo_ui::testing::DriverOptions window_of(std::optional<kavo_ui::SurfaceSize> size) {
  kavo_ui::testing::DriverOptions options;
  options.size = size;
  return options;
}

class SectionWindow : public ::testing::Test {
protected:
  void TearDown() override { driver.reset(); }

public:
  // Opens the window; when it does not open, the test stops with the reason.
  void open_window(kavo_ui::LaunchDescription launch, kavo_ui::testing::DriverOptions options = {}) {
    auto opened = kavo_ui::testing::Driver::open(std::move(launch), std::move(options));
    if (!opened) {
      throw std::runtime_error("the settings window did not open: " + opened.error());
    }
    driver = std::move(*opened);
  }
  void open_window(kavo_ui::testing::DriverOptions options = {}) {
    open_window(settings::settings_launch_description(), std::move(options));
  }

  // Opens the window with the action road in place.
  void open_on_road(kavo_ui::LaunchDescription launch, kavo_ui::testing::DriverOptions options = {}) {
    open_window(std::move(launch), std::move(options));
    road = &install_action_road(*driver);
  }
  void open_on_road(kavo_ui::testing::DriverOptions options = {}) {
    open_on_road(settings::settings_launch_description(), std::move(options));
  }

  // Opens the window with the action road in place and shows `section`.
  void open_section(settings::SettingsSection section,
                    kavo_ui::LaunchDescription launch,
                    kavo_ui::testing::DriverOptions options = {}) {
    open_on_road(std::move(launch), std::move(options));
    app().select_section(section);
  }
  void open_section(settings::SettingsSection section, kavo_ui::testing::DriverOptions options = {}) {
    open_section(section, settings::settings_launch_description(), std::move(options));
  }

  settings::SettingsApp& app() { return dynamic_cast<settings::SettingsApp&>(driver->root()); }

  // A click in the middle of what the widget covers now.
  void click_on(const kavo_ui::Widget& widget) {
    const auto at = widget.get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
  }

  // The control with the id once the page shows it, wheeled down as a person
  // would bring it until it stands wholly in the top `share` of the view
  // (or the page ends); null when the page never shows it.
  const kavo_ui::Widget* wheel_into_view(std::string_view id, double share = 1.0) {
    kavo_ui::Widget& content = *app().shell()->content();
    auto control = [&] { return find_control<kavo_ui::Widget>(content, id); };
    if (!run_until(*driver, [&] { return control() != nullptr; })) {
      return nullptr;
    }
    const auto* view = find_widget<kavo_ui::Scrollable>(content);
    if (view == nullptr) {
      return control();
    }
    const kavo_ui::Rect shown = view->get_rect();
    const kavo_ui::Point middle{(shown.x0 + shown.x1) / 2, (shown.y0 + shown.y1) / 2};
    const double bottom = shown.y0 + shown.height() * share;
    for (int turn = 0; turn < 80 && control() != nullptr && control()->get_rect().y1 > bottom; ++turn) {
      driver->scroll(middle, 0, 40);
    }
    return control();
  }

  // Draws `count` frames, whether or not anything asked for one.
  void run_frames(int count) {
    for (int i = 0; i < count; ++i) {
      driver->loop().request_frame();
      driver->run_frame();
    }
  }

  std::unique_ptr<kavo_ui::testing::Driver> driver;
  kavo_ui::ActionRoad* road = nullptr;
};

} // namespace kavo_test
