// Nothing moves under the pointer. A line that tells of an outcome takes a
// place kept for it, so the controls on screen stay where they were; a
// control the person used stays where it was after its own change, also
// when the content above it changes height (Network's list of networks,
// which airplane mode hides), in a window that scrolls and in one that does
// not. The window runs on the simulated device with the driver's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "controls_in_view.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <os_actions/system_path.hpp>
#include <settings_store/config_root.hpp>

#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::chrono_literals;
using kavo_ui::Point;
using kavo_ui::Rect;

Point middle(const Rect& rect) {
  return Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

// Rounding of positions kept by scrolling, far below a pixel.
constexpr double position_slack = 0.01;

class StillControls : public kavo_test::SectionWindow {
protected:
  void open(SettingsSection section, kavo_ui::SurfaceSize size) {
    open_section(section, kavo_test::window_of(size));
    driver->run_frame();
    driver->pump();
  }

  kavo_ui::Widget& content() { return *app().shell()->content(); }
  kavo_ui::Scrollable& page_view() { return *kavo_test::find_widget<kavo_ui::Scrollable>(content()); }
  bool shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(content()), text); }
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }
  // Frames and the workers they start until nothing runs on the road.
  void settle() {
    ASSERT_TRUE(until([&] { return road->in_flight() == 0; }));
    driver->pump();
  }

  std::map<std::string, Rect> controls_in_view() {
    return controls_in(content(), page_view().get_rect(), InView::partly);
  }
  std::vector<std::string> moved_since(const std::map<std::string, Rect>& before) {
    return moved_between(before, controls_in_view(), position_slack);
  }

  // Wheels the page until the control stands in the view's upper half.
  void scroll_into_view(std::string_view id) {
    for (int turn = 0; turn < 60; ++turn) {
      const auto* control = kavo_test::find_control<kavo_ui::Widget>(content(), id);
      ASSERT_NE(control, nullptr) << id;
      const Rect view = page_view().get_rect();
      if (control->get_rect().y0 < view.y0 + view.height() / 2 || page_view().offset() >= page_view().max_offset()) {
        return;
      }
      driver->scroll(middle(view), 0, 60);
    }
  }

  kavo_test::XdgSandbox sandbox;
};

const kavo_ui::SurfaceSize scrolling_window{1100, 700, 1.0};

// The device keeps two workspaces, one of them bound here, so "Files" is a
// choice; the apply runs the device's simulated tool.
TEST_F(StillControls, DevicesAndSyncSavedLineMovesNoControl) {
  kavo_test::TempDir identity;
  kavo_test::ScopedEnv identity_env{"KAVO_IDENTITY_ROOT", identity.path().string()};
  kavo_test::write_file(*settings_store::config_root() / "state.json",
                        R"({"workspaces":[{"name":"Notes","id":7},{"name":"Photos","id":9}]})");
  auto config = kavo_relay::RelayConfig::default_config();
  config.workspaces = {{kavo_relay::replication::Full{}, {}, 7, true}};
  kavo_test::write_file(os_actions::system_path(std::string(panes::relay_config_file)),
                        *kavo_relay::relay_toml(config));
  open(SettingsSection::devices_sync, scrolling_window);
  ASSERT_TRUE(until([&] { return kavo_test::find_widget<kavo_ui::Dropdown>(content(), "device_mesh.replication"); }));
  auto* files = kavo_test::find_widget<kavo_ui::Dropdown>(content(), "device_mesh.replication");
  ASSERT_FALSE(shows("Saved"));
  const auto before = controls_in_view();
  ASSERT_TRUE(before.contains("device_mesh.replication"));
  ASSERT_GE(before.size(), 4U);

  driver->click(middle(files->get_rect()));
  ASSERT_TRUE(files->is_open());
  const auto& options = files->options();
  const auto other = std::ranges::find_if(options, [&](const auto& option) { return option != files->selected(); });
  ASSERT_NE(other, options.end());
  driver->click(middle(*files->option_rect(static_cast<std::size_t>(other - options.begin()))));
  ASSERT_TRUE(until([&] { return shows("Saved"); }));
  settle();

  EXPECT_EQ(moved_since(before), std::vector<std::string>{});
}

TEST_F(StillControls, ABluetoothFailureLineMovesNoControl) {
  auto device = sim::default_document();
  device["faults"]["bluetooth.connect"] = "the device did not answer";
  kavo_test::write_device(sandbox, device.dump(2));
  open(SettingsSection::bluetooth, scrolling_window);
  const auto connect = [&] {
    for (auto* button : kavo_test::find_all<kavo_ui::Button>(content())) {
      if (button->label() == "Connect") {
        return button;
      }
    }
    return static_cast<kavo_ui::Button*>(nullptr);
  };
  ASSERT_TRUE(until([&] { return connect() != nullptr; }));
  const auto before = controls_in_view();
  ASSERT_GE(before.size(), 4U);

  driver->click(middle(connect()->get_rect()));
  ASSERT_TRUE(until([&] {
    return std::ranges::any_of(kavo_test::page_texts(content()), [](const std::string& text) {
      return text.find("the device did not answer") != std::string::npos;
    });
  }));
  settle();

  EXPECT_EQ(moved_since(before), std::vector<std::string>{});
}

// "Remove…" gives way to its two choices, which take its place and the free
// room after it: the row's other buttons stay where they were.
TEST_F(StillControls, TheUsersRemoveChoicesMoveNoOtherButtonOfTheRow) {
  open(SettingsSection::users, kavo_ui::SurfaceSize{1280, 800, 1.0});
  const auto remove = [&] { return kavo_test::find_widget<kavo_ui::Button>(content(), "settings.users.remove.alex"); };
  ASSERT_TRUE(until([&] { return remove() != nullptr; }));
  auto before = controls_in_view();
  ASSERT_TRUE(before.contains("settings.users.autologin.alex"));
  const Rect pressed = remove()->get_rect();
  before.erase("settings.users.remove.alex");

  driver->advance(1s);
  driver->click(middle(pressed));
  const auto keep_files = [&] {
    return kavo_test::find_widget<kavo_ui::Button>(content(), "settings.users.confirm_remove_keep.alex");
  };
  ASSERT_TRUE(until([&] { return keep_files() != nullptr; }));
  settle();

  EXPECT_EQ(moved_since(before), std::vector<std::string>{});
  EXPECT_EQ(keep_files()->get_rect().x0, pressed.x0) << "the first choice takes the place of Remove…";
}

// A button whose label changes with a press keeps its width, as does the
// button that takes its place: nothing beside it moves. A confirmation's
// Cancel that stands in the place of the button before it keeps that
// button's place too.
TEST_F(StillControls, ARelabelledButtonMovesNothingBesideIt) {
  struct Case {
    SettingsSection section;
    // The button pressed, by id or else by label, and the label of the one
    // in its place after.
    std::string pressed;
    std::string after;
    // The start of the id of the button beside it that gives its place to
    // the confirmation's Cancel; none: none does.
    std::string gives_way_to_cancel = {};
  };
  const std::vector<Case> cases = {
      {SettingsSection::bluetooth, "Find devices", "Stop discovery"},
      {SettingsSection::bluetooth, "Details", "Less"},
      {SettingsSection::users, "settings.users.role.alex", "Make "},
      {SettingsSection::printers, "Remove…", "Remove printer", "settings.printers.enabled."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section.title()) + ": " + c.pressed);
    open(c.section, kavo_ui::SurfaceSize{1280, 800, 1.0});
    const auto button = [&](std::string_view wanted, bool by_id) -> kavo_ui::Button* {
      for (auto* found : kavo_test::find_all<kavo_ui::Button>(content())) {
        if (by_id ? found->id() == wanted : found->label().starts_with(wanted)) {
          return found;
        }
      }
      return nullptr;
    };
    const auto pressed = [&] { return button(c.pressed, true) ? button(c.pressed, true) : button(c.pressed, false); };
    ASSERT_TRUE(until([&] { return pressed() != nullptr; }));
    settle();
    const Rect place = pressed()->get_rect();
    const std::string before_label = pressed()->label();
    // Beside it: the controls of its line; what opens below it may move on.
    auto before = controls_in_view();
    before.erase(*pressed()->id());
    std::erase_if(before, [&](const auto& seen) { return seen.second.y1 <= place.y0 || seen.second.y0 >= place.y1; });
    ASSERT_GE(before.size(), 1U);

    driver->advance(1s);
    driver->click(middle(place));
    const auto in_place = [&]() -> kavo_ui::Button* {
      for (auto* found : kavo_test::find_all<kavo_ui::Button>(content())) {
        if (found->get_rect().contains(middle(place)) && found->label() != before_label &&
            found->label().starts_with(c.after)) {
          return found;
        }
      }
      return nullptr;
    };
    ASSERT_TRUE(until([&] { return in_place() != nullptr; }));
    settle();

    std::vector<std::string> gave_way;
    if (!c.gives_way_to_cancel.empty()) {
      const auto beside =
          std::ranges::find_if(before, [&](const auto& seen) { return seen.first.starts_with(c.gives_way_to_cancel); });
      ASSERT_NE(beside, before.end());
      gave_way.push_back(beside->first + " left the view");
      const auto* cancel = button("Cancel", false);
      ASSERT_NE(cancel, nullptr);
      EXPECT_NEAR(cancel->get_rect().x0, beside->second.x0, position_slack) << "Cancel stands in its place";
      EXPECT_NEAR(cancel->get_rect().width(), beside->second.width(), position_slack);
    }
    EXPECT_EQ(moved_since(before), gave_way);
    EXPECT_NEAR(in_place()->get_rect().x0, place.x0, position_slack) << in_place()->label();
    EXPECT_NEAR(in_place()->get_rect().width(), place.width(), position_slack) << in_place()->label();
    driver.reset();
  }
}

// A press on a button that stands partly below the window's edge acts where
// the person saw it: the page does not scroll under the pointer.
TEST_F(StillControls, APressOnAButtonUnderTheWindowsEdgeScrollsNothing) {
  open(SettingsSection::storage, scrolling_window);
  const auto disks = [&] { return kavo_test::find_widget<kavo_ui::Button>(content(), "storage.disks"); };
  // The synced storage read, so nothing above the button changes height.
  ASSERT_TRUE(until([&] { return disks() != nullptr && shows("Safe to free"); }));
  settle();
  const Rect view = page_view().get_rect();
  // Its upper 12 pixels in view, the rest under the edge.
  page_view().scroll_to(page_view().offset() + disks()->get_rect().y0 - (view.y1 - 12));
  run_frames(2);
  ASSERT_LT(disks()->get_rect().y0, view.y1);
  ASSERT_GT(disks()->get_rect().y1, view.y1);
  const double offset = page_view().offset();
  const Rect place = disks()->get_rect();

  const auto opened = [&] {
    const auto file = kavo_test::device_file(sandbox);
    if (!std::filesystem::exists(file)) {
      return false;
    }
    const auto device = sim::Json::parse(kavo_test::read_file(file));
    return device.contains("tools") && !device["tools"]["intents"].empty();
  };
  ASSERT_FALSE(opened());
  driver->click(Point{middle(place).x, view.y1 - 6});
  ASSERT_TRUE(until(opened));
  settle();
  EXPECT_EQ(page_view().offset(), offset);
  EXPECT_EQ(disks()->get_rect().y0, place.y0);
  EXPECT_TRUE(disks()->is_focused()) << "the press took";
}

// A failed check says so beside its button, and the next check takes the
// line away: neither moves a control that was in view.
TEST_F(StillControls, UpdatesFailureLineThatComesAndGoesMovesNoControl) {
  open(SettingsSection::updates, scrolling_window);
  const auto check = [&] { return kavo_test::find_widget<kavo_ui::Button>(content(), "settings.updates.check"); };
  // Once the status is read, the controls it offers are there.
  ASSERT_TRUE(until([&] { return shows("System Firmware") && check()->label() == "Check for updates"; }));
  ASSERT_NO_FATAL_FAILURE(scroll_into_view("settings.updates.check"));
  auto before = controls_in_view();
  ASSERT_GE(before.size(), 3U);
  auto device = sim::default_document();
  device["faults"]["systemd.start"] = "the update service is masked";
  kavo_test::write_device(sandbox, device.dump(2));

  const auto failed = [&] {
    return std::ranges::any_of(kavo_test::page_texts(content()), [](const std::string& text) {
      return text.starts_with("Updates could not be checked");
    });
  };
  driver->click(middle(check()->get_rect()));
  ASSERT_TRUE(until(failed));
  settle();
  EXPECT_EQ(moved_since(before), std::vector<std::string>{});

  device["faults"] = sim::Json::object();
  kavo_test::write_device(sandbox, device.dump(2));
  before = controls_in_view();
  driver->advance(1s);
  driver->click(middle(check()->get_rect()));
  ASSERT_TRUE(until([&] { return !failed() && check()->label() == "Check for updates"; }));
  settle();
  EXPECT_EQ(moved_since(before), std::vector<std::string>{});
}

// Airplane mode hides the list of networks above its switch and brings it
// back: the switch stays under the pointer each time, so the next click on
// the same spot reaches it again.
TEST_F(StillControls, AirplaneModesSwitchStaysWhereItWasAfterEachToggle) {
  for (const kavo_ui::SurfaceSize size : {scrolling_window, kavo_ui::SurfaceSize{1280, 2600, 1.0}}) {
    SCOPED_TRACE(std::to_string(size.height) + " pixels high");
    open(SettingsSection::network, size);
    const auto airplane = [&] { return kavo_test::find_widget<kavo_ui::Toggle>(content(), "network.airplane_mode"); };
    ASSERT_TRUE(until([&] { return shows("Share QR") && airplane() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(scroll_into_view("network.airplane_mode"));
    const Point at = middle(airplane()->get_rect());
    for (int toggled = 0; toggled < 3; ++toggled) {
      const bool on = !airplane()->is_on();
      SCOPED_TRACE(on ? "on" : "off");
      driver->advance(1s);
      driver->click(at);
      ASSERT_TRUE(until([&] { return airplane()->is_enabled() && airplane()->is_on() == on; }));
      settle();
      EXPECT_EQ(shows("Connected"), !on) << "the list of networks shows only with the radio on";
      EXPECT_TRUE(airplane()->get_rect().contains(at)) << describe(airplane()->get_rect());
      EXPECT_NEAR(middle(airplane()->get_rect()).y, at.y, position_slack);
    }
    driver.reset();
  }
}

} // namespace
} // namespace settings
