// A click whose save fails is a failure the page shows: the switch shows the
// stored value again and the page says why, and once the store can be
// written the same click is stored and the line goes. One switch of each kind
// of pane that saves a preference: Sound (a device-local operation on the
// pane's own document), Updates (a choice stored before the system changes),
// Displays (a handler that acts on every change), Mouse & Keyboard and
// Keyboard Shortcuts (set-settings kept in the settings store); and two
// switches whose change the window applies itself. A write that fails on the
// background writer after the pane took the value ends the same way.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "model/shortcuts/shortcut_catalog.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;

struct ClickCase {
  std::string name;
  SettingsSection section;
  std::string toggle;
  // The store the switch is kept in.
  std::filesystem::path (*store)();
  // The click starts an operation of the pane, which ends with the save.
  bool operation = false;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
  *out << c.name;
}

std::filesystem::path settings_json() {
  return *settings_json_path();
}

std::filesystem::path settings_store_json() {
  return *settings_store::settings_path();
}

class FailedSaveClick : public kavo_test::SectionWindow, public ::testing::WithParamInterface<ClickCase> {
protected:
  void SetUp() override {
    // Tall enough that no switch needs scrolling to.
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 2400, 1.0}));
    app().select_section(GetParam().section);
    driver->run_frame();
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return toggle() != nullptr && toggle()->is_enabled(); }));
  }

  const kavo_ui::Toggle* toggle() {
    return kavo_test::find_control<kavo_ui::Toggle>(*app().shell()->content(), GetParam().toggle);
  }

  bool settled() {
    return kavo_test::run_until(*driver, [&] { return road->in_flight() == 0 && toggle() != nullptr; });
  }

  // Clicks the switch and runs the window until the click's outcome is in.
  std::optional<RoadOutcome> click() {
    const auto before = road->last_notice();
    click_on(*toggle());
    if (!settled()) {
      return std::nullopt;
    }
    driver->pump();
    return road->last_notice() != before ? road->last_notice() : std::nullopt;
  }

  // Clicks the switch with the disk holding its write, which it will fail,
  // and runs a few frames meanwhile.
  void click_into_failing_write() {
    disk.emplace();
    disk->fail_with("the disk is full");
    click_on(*toggle());
    run_frames(4);
    ASSERT_FALSE(disk->waited_on_owner()) << "the window's thread never writes";
    ASSERT_TRUE(disk->reached(1)) << "the click's value is being written";
  }

  // Lets the held write fail and runs the window until the click has ended.
  void fail_the_write() {
    disk->open();
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    ASSERT_TRUE(settled());
  }

  std::string write_failure_line(const std::filesystem::path& store) {
    return std::string(panes::setting_not_saved_prefix) + "could not write " + store.string() + ": the disk is full";
  }

  bool page_shows(std::string_view line) {
    return kavo_test::shows(kavo_test::page_texts(*app().shell()->content()), line);
  }

  kavo_test::XdgSandbox sandbox;
  std::optional<kavo_test::SlowDisk> disk;
};

TEST_P(FailedSaveClick, TheSwitchShowsTheStoredValueAndThePageSaysWhy) {
  const auto store = GetParam().store();
  // A folder where the store belongs: no one can write it, not even root.
  std::filesystem::remove(store);
  std::filesystem::create_directories(store);
  const bool stored = toggle()->is_on();

  const auto failed = click();
  const std::string line = std::string(panes::setting_not_saved_prefix) + "could not read " + store.string() +
                           ": it is a folder, not a file";
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), stored) << "the switch shows the stored value again";
  EXPECT_TRUE(page_shows(line)) << "the page says why";
  if (GetParam().operation) {
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed) << failed->message;
  }
  driver->loop().request_frame();
  driver->pump();
  EXPECT_EQ(toggle()->is_on(), stored) << "a later frame takes nothing again";

  std::filesystem::remove(store);
  click();
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), !stored) << "once the store can be written the click is kept";
  EXPECT_FALSE(page_shows(line)) << "the line goes after a save";
}

// A switch whose change the window applies itself (pointer and clock
// settings) and whose save fails: the click ends failed with the reason,
// which the window's notice shows, and the rebuilt page shows the stored
// value.
class FailedSaveAppliedClick : public FailedSaveClick {};

TEST_P(FailedSaveAppliedClick, TheClickFailsWithTheReasonAndTheSwitchShowsTheStoredValue) {
  const auto store = GetParam().store();
  std::filesystem::remove(store);
  std::filesystem::create_directories(store);
  const bool stored = toggle()->is_on();

  const auto failed = click();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed) << failed->message;
  EXPECT_NE(failed->message.find(store.string()), std::string::npos) << failed->message;
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), stored) << "the switch shows the stored value again";

  std::filesystem::remove(store);
  const auto done = click();
  ASSERT_TRUE(done);
  EXPECT_NE(done->kind, RoadOutcome::Kind::failed) << done->message;
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), !stored) << "once the store can be written the click is kept";
}

// The same with the store's write held on a slow disk that then fails it:
// the click stays in flight until its write has ended, then fails with the
// line, and the rebuilt page shows the stored value.
TEST_P(FailedSaveAppliedClick, AWriteThatFailsLaterFailsTheClick) {
  const auto store = GetParam().store();
  const bool stored = toggle()->is_on();
  const auto before = road->last_notice();
  ASSERT_NO_FATAL_FAILURE(click_into_failing_write());
  EXPECT_EQ(road->in_flight(), 1U) << "no outcome before the write has ended";

  ASSERT_NO_FATAL_FAILURE(fail_the_write());
  driver->pump();
  const auto failed = road->last_notice();
  ASSERT_TRUE(failed && failed != before);
  EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(failed->message, write_failure_line(store));
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), stored) << "the switch shows the stored value again";
}

// The same click with the store's write held on a slow disk that then fails
// it: the pane took the value before the write ended, and puts back what is
// stored once it learns of the failure.
class LateFailedSaveClick : public FailedSaveClick {};

TEST_P(LateFailedSaveClick, TheSwitchShowsTheStoredValueAgainAndThePageSaysWhy) {
  const auto store = GetParam().store();
  const bool stored = toggle()->is_on();
  ASSERT_NO_FATAL_FAILURE(click_into_failing_write());
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), !stored) << "the switch shows the value being written";

  ASSERT_NO_FATAL_FAILURE(fail_the_write());
  run_frames(2);
  driver->pump();
  const std::string line = write_failure_line(store);
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->is_on(), stored) << "the switch shows the stored value again";
  EXPECT_TRUE(page_shows(line)) << "the page says why";
  run_frames(2);
  EXPECT_EQ(toggle()->is_on(), stored) << "a later frame takes nothing again";
}

INSTANTIATE_TEST_SUITE_P(
    Panes,
    LateFailedSaveClick,
    ::testing::Values(
        ClickCase{"sound_mono", SettingsSection::sound, "audio.mono", settings_json, true},
        ClickCase{"displays_night_light", SettingsSection::displays, "display.night_light", settings_json, true},
        ClickCase{"power_auto_suspend", SettingsSection::power, "power.auto_suspend", settings_json, true},
        // The automatic-update timer changes only once its choice is stored.
        ClickCase{"updates_automatic", SettingsSection::updates, "updates.auto", settings_json, true},
        ClickCase{"spell_checking", SettingsSection::mouse_keyboard, "text.check_spelling", settings_store_json},
        ClickCase{
            "vim_navigation", SettingsSection::keyboard_shortcuts, std::string(vim_mode_key), settings_store_json}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Applied,
    FailedSaveAppliedClick,
    ::testing::Values(ClickCase{"tap_and_drag", SettingsSection::mouse_keyboard, "input.tap_drag", settings_json},
                      ClickCase{"clock_format", SettingsSection::time_date, "time.h24", settings_json}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Panes,
    FailedSaveClick,
    ::testing::Values(
        ClickCase{"sound_mono", SettingsSection::sound, "audio.mono", settings_json, true},
        ClickCase{"displays_night_light", SettingsSection::displays, "display.night_light", settings_json, true},
        ClickCase{"updates_automatic", SettingsSection::updates, "updates.auto", settings_json, true},
        ClickCase{"spell_checking", SettingsSection::mouse_keyboard, "text.check_spelling", settings_store_json},
        ClickCase{
            "vim_navigation", SettingsSection::keyboard_shortcuts, std::string(vim_mode_key), settings_store_json}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace settings
