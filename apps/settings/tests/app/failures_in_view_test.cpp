// A failure is told where the person looks. A switch low on a page whose
// save fails shows the stored value again; the page's line stands in the
// band under the header, scrolled out of view, so the window says it in a
// notice over the content, clear of the switch just used and of the
// navigation, on every page the same way, whether the save failed at once or
// on the disk later. A line the page shows in view is not said twice. The
// window is 1280 × 800 on the simulated device, with the driver's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::failures_in_view {
namespace {

using namespace std::chrono_literals;
using kavo_ui::Rect;

struct SwitchCase {
  const char* name;
  SettingsSection section;
  std::string_view toggle;
  // The write fails on the disk after the pane took the value, not at once.
  bool late = false;
};

const std::vector<SwitchCase> low_switches = {
    {"Notifications' lock screen switch", SettingsSection::notifications, "notifications.lock_screen"},
    {"Notifications' lock screen switch, failing on the disk",
     SettingsSection::notifications,
     "notifications.lock_screen",
     true},
    {"Accessibility's switch control", SettingsSection::accessibility, panes::a11y_keys::switch_control},
};

class FailuresInView : public kavo_test::SectionWindow {
protected:
  void open(SettingsSection section) {
    open_section(section, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 800, 1.0}));
    driver->run_frame();
    driver->pump();
  }

  kavo_ui::Widget& content() { return *app().shell()->content(); }
  kavo_ui::Scrollable& page_view() { return *kavo_test::find_widget<kavo_ui::Scrollable>(content()); }
  const kavo_ui::Toggle* toggle(std::string_view id) { return kavo_test::find_control<kavo_ui::Toggle>(content(), id); }
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }

  bool in_view(const kavo_ui::Widget& widget) {
    const Rect view = page_view().get_rect();
    return widget.get_rect().y0 >= view.y0 && widget.get_rect().y1 <= view.y1;
  }

  // Wheels the page down until the switch lies wholly in the upper half of
  // the view, as a person reading down the page brings it.
  void wheel_to(std::string_view id) {
    ASSERT_TRUE(until([&] { return toggle(id) != nullptr && toggle(id)->is_enabled(); })) << id;
    ASSERT_NE(wheel_into_view(id, 0.5), nullptr) << id;
    ASSERT_TRUE(in_view(*toggle(id))) << id;
    driver->advance(1s);
  }

  // Clicks the switch, whose save fails, and runs the window until the
  // click has ended.
  void click_failing(const SwitchCase& c) {
    const auto store = *settings_json_path();
    if (c.late) {
      disk.emplace();
      disk->fail_with("the disk is full");
    } else {
      // A folder where the store belongs: no one can write it, not even root.
      std::filesystem::remove(store);
      std::filesystem::create_directories(store);
    }
    click_on(*toggle(c.toggle));
    if (c.late) {
      run_frames(4);
      ASSERT_TRUE(disk->reached(1)) << "the click's value is being written";
      disk->open();
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    }
    ASSERT_TRUE(until([&] { return road->in_flight() == 0 && road->shown_notice(); }));
    driver->pump();
  }

  kavo_test::XdgSandbox sandbox;
  std::optional<kavo_test::SlowDisk> disk;
};

TEST_F(FailuresInView, ASwitchLowOnThePageWhoseSaveFailsIsToldOverTheContentClearOfTheSwitch) {
  for (const auto& c : low_switches) {
    SCOPED_TRACE(c.name);
    open(c.section);
    ASSERT_NO_FATAL_FAILURE(wheel_to(c.toggle));
    const bool stored = toggle(c.toggle)->is_on();
    ASSERT_NO_FATAL_FAILURE(click_failing(c));

    ASSERT_NE(toggle(c.toggle), nullptr);
    EXPECT_EQ(toggle(c.toggle)->is_on(), stored) << "the switch shows the stored value again";
    const auto notice = road->shown_notice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->outcome.message.starts_with(panes::setting_not_saved_prefix)) << notice->outcome.message;
    const Rect shown = app().shell()->content_rect();
    EXPECT_EQ(notice->box.intersect(shown), notice->box) << "over the content, not the navigation";
    EXPECT_EQ(notice->box.intersect(toggle(c.toggle)->get_rect()).area(), 0.0) << "the switch stays in sight";
    driver.reset();
    disk.reset();
    std::filesystem::remove_all(*settings_json_path());
  }
}

TEST_F(FailuresInView, ALineThePageShowsInViewIsNotSaidAgain) {
  open(SettingsSection::notifications);
  const SwitchCase top{"Do Not Disturb", SettingsSection::notifications, "notifications.dnd"};
  ASSERT_TRUE(until([&] { return toggle(top.toggle) != nullptr && toggle(top.toggle)->is_enabled(); }));
  std::filesystem::create_directories(*settings_json_path());
  click_on(*toggle(top.toggle));
  ASSERT_TRUE(until([&] { return road->in_flight() == 0 && road->last_notice(); }));
  driver->pump();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(content()), road->last_notice()->message));
  EXPECT_FALSE(road->shown_notice()) << "the band under the header says it in view";
}

} // namespace
} // namespace settings::failures_in_view
