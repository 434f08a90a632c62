/*
 * Applies keyboard, pointer and clock operations to settings and device files in a temporary
 * sandbox, then reads the results back. Each operation gets its starting state from those files
 * and not from an argument, so the files must be written before it is applied. The outcome is
 * either a success text or an error text, and refused keyboard and input operations must also
 * leave the settings file as it was. Time zone and automatic time changes go to the device state
 * instead, which is read back through os_actions.
 */
#include "runner/applied_operations.hpp"

#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <os_actions/time.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace settings {
namespace {

namespace fs = std::filesystem;

// A new Sandbox gives a case its own directories, so nothing stored by one case reaches the next.
// The member xdg must stay above settings_file, whose initializer reads it.
struct Sandbox {
  kavo_test::XdgSandbox xdg;
  fs::path settings_file = xdg.config / "kavo" / "settings.json";

  void write_settings(const std::string& text) const {
    // An output stream does not create missing directories, so without this the write would fail
    // silently and the test would run without a settings file.
    fs::create_directories(settings_file.parent_path());
    std::ofstream(settings_file) << text;
  }
  // Stands in for the device: its "time" object holds the zones and the current zone, and its
  // "faults" object makes the named call fail with the given text.
  void write_device(const std::string& text) const {
    fs::create_directories(xdg.state / "kavo");
    std::ofstream(xdg.state / "kavo" / "device.json") << text;
  }
  // Returns the raw text, so a comparison also notices a file that was rewritten with equal
  // settings in another form.
  std::string stored() const { return kavo_test::read_file(settings_file); }
};

// Pairs each stored code with its label. Operations name a source by label, such as "German",
// while the settings file holds the code, "de".
const InstalledLayouts fixture_layouts = [] {
  return std::vector<KeyboardLayoutOption>{
      {"us", "English (US)"}, {"de", "German"}, {"fr", "French"}, {"cz", "Czech"}, {"dk", "Danish"}};
};

// The list is pasted in as JSON and must be a complete array, such as ["us","de"]. The active
// source is a bare code, and the quotes are added here.
void store_sources(const Sandbox& box, const std::string& list, const std::string& active) {
  box.write_settings(R"({"version":1,"input":{"keyboard_layouts":)" + list + R"(,"keyboard_layout":")" + active +
                     R"("}})");
}

TEST(KeyboardSourceOperations, ChangeTheActiveSources) {
  namespace op = keyboard_source_operation;
  struct Case {
    const char* name;
    std::string list;
    std::string active;
    KeyboardSourceOperation operation;
    // Holds the success text, or std::unexpected with the reason for a refusal.
    AppliedOutcome outcome;
    std::vector<std::string> sources_after;
    std::string active_after;
  };
  // The active source is followed by its code and not by its position, so moving entries never
  // changes it. Removing it picks the entry that takes over its index, or the new last one:
  // without "de" at index 1, "fr" becomes active, and without "fr" at index 2, "de" does. The
  // refused fifth source is an installed one, so only the limit of four can be the cause.
  const std::vector<Case> cases = {
      {"adds and activates", R"(["us"])", "us", op::Add{"German"}, "keyboard input source added", {"us", "de"}, "de"},
      {"refuses a fifth source",
       R"(["us","de","fr","cz"])",
       "us",
       op::Add{"Danish"},
       std::unexpected("the maximum number of keyboard input sources is already active"),
       {"us", "de", "fr", "cz"},
       "us"},
      {"refuses an active source",
       R"(["us","de"])",
       "us",
       op::Add{"German"},
       std::unexpected("keyboard input source is already active"),
       {"us", "de"},
       "us"},
      {"refuses an uninstalled label",
       R"(["us"])",
       "us",
       op::Add{"Klingon"},
       std::unexpected("keyboard input source is no longer installed"),
       {"us"},
       "us"},
      {"refuses removing the only source",
       R"(["us"])",
       "us",
       op::Remove{0},
       std::unexpected("keyboard input source can no longer be removed"),
       {"us"},
       "us"},
      {"refuses moving the first up",
       R"(["us","de"])",
       "us",
       op::MoveUp{0},
       std::unexpected("keyboard input source can no longer move up"),
       {"us", "de"},
       "us"},
      {"refuses moving the last down",
       R"(["us","de"])",
       "us",
       op::MoveDown{1},
       std::unexpected("keyboard input source can no longer move down"),
       {"us", "de"},
       "us"},
      {"moves up",
       R"(["us","de","fr"])",
       "us",
       op::MoveUp{2},
       "keyboard input source moved up",
       {"us", "fr", "de"},
       "us"},
      {"moves down",
       R"(["us","de","fr"])",
       "de",
       op::MoveDown{0},
       "keyboard input source moved down",
       {"de", "us", "fr"},
       "de"},
      {"removing the active middle entry activates the next",
       R"(["us","de","fr"])",
       "de",
       op::Remove{1},
       "keyboard input source removed",
       {"us", "fr"},
       "fr"},
      {"removing the active last entry activates the new last",
       R"(["us","de","fr"])",
       "fr",
       op::Remove{2},
       "keyboard input source removed",
       {"us", "de"},
       "de"},
      {"removing another entry keeps the active one",
       R"(["us","de","fr"])",
       "fr",
       op::Remove{0},
       "keyboard input source removed",
       {"de", "fr"},
       "fr"},
  };
  for (const auto& c : cases) {
    Sandbox box;
    store_sources(box, c.list, c.active);
    // Kept so that a refusal can be shown to leave the file unchanged to the byte.
    const std::string before = box.stored();
    EXPECT_EQ(apply_keyboard_source_operation(c.operation, fixture_layouts).outcome, c.outcome) << c.name;
    // Loads from the file again, so the checks see what was stored and not what the operation held
    // in memory.
    const SettingsPrefs prefs = SettingsPrefs::load();
    EXPECT_EQ(prefs.input.keyboard_layouts, c.sources_after) << c.name;
    EXPECT_EQ(prefs.input.keyboard_layout, c.active_after) << c.name;
    if (!c.outcome) {
      EXPECT_EQ(box.stored(), before) << c.name;
    }
  }
}

TEST(InputOperations, CheckThenStoreTheInputPreferences) {
  namespace op = input_operation;
  struct Case {
    const char* name;
    InputOperation operation;
    AppliedOutcome outcome;
    // Left empty for a refused operation; the loop then checks that the file did not change.
    std::function<void(const InputPrefs&)> check;
  };
  // Not-a-number has its own case because it compares false with both ends of the range, so a
  // check that only rejects values below 0 or above 1 would let it pass. Profiles are accepted by
  // label and stored in another spelling: "Flat" becomes "flat", and "flat" itself is refused.
  // "French" is installed but not configured and "Klingon" is neither, which gives two different
  // messages.
  const std::vector<Case> cases = {
      {"a speed above one", op::SetTouchpadPointerSpeed{1.5}, std::unexpected(std::string(unit_interval_message)), {}},
      {"a speed that is no number",
       op::SetMousePointerSpeed{std::nan("")},
       std::unexpected(std::string(unit_interval_message)),
       {}},
      {"a speed of one",
       op::SetTouchpadPointerSpeed{1.0},
       "touchpad speed updated",
       [](const InputPrefs& input) { EXPECT_EQ(input.touchpad_pointer_speed, 1.0); }},
      {"key repeat drops the explicit delay and rate",
       op::SetKeyRepeat{0.0},
       "key repeat updated",
       [](const InputPrefs& input) {
         EXPECT_EQ(input.key_repeat, 0.0);
         EXPECT_FALSE(input.key_repeat_delay_ms);
       }},
      {"a flat profile",
       op::SetAccelerationProfile{"Flat"},
       "pointer acceleration updated",
       [](const InputPrefs& input) { EXPECT_EQ(input.accel_profile, "flat"); }},
      {"an unknown profile",
       op::SetAccelerationProfile{"flat"},
       std::unexpected(std::string("unsupported acceleration profile")),
       {}},
      {"compose on Right Alt",
       op::SetComposeKey{"Right Alt"},
       "compose key updated",
       [](const InputPrefs& input) { EXPECT_EQ(input.compose_key, "ralt"); }},
      {"compose disabled",
       op::SetComposeKey{"Disabled"},
       "compose key updated",
       [](const InputPrefs& input) { EXPECT_FALSE(input.compose_key); }},
      {"an unknown compose key",
       op::SetComposeKey{"Scroll Lock"},
       std::unexpected(std::string("unsupported compose key")),
       {}},
      {"an active source that is configured",
       op::SetActiveSource{"German"},
       "active keyboard source updated",
       [](const InputPrefs& input) { EXPECT_EQ(input.keyboard_layout, "de"); }},
      {"an installed source that is not configured",
       op::SetActiveSource{"French"},
       std::unexpected(std::string("keyboard input source is not active on this device")),
       {}},
      {"a label nobody installed",
       op::SetActiveSource{"Klingon"},
       std::unexpected(std::string("keyboard input source is no longer installed")),
       {}},
  };
  for (const auto& c : cases) {
    Sandbox box;
    // Every case starts with two sources, so "German" can be made active while "French" is
    // installed but not configured.
    store_sources(box, R"(["us","de"])", "us");
    const std::string before = box.stored();
    EXPECT_EQ(apply_input_operation(c.operation, fixture_layouts).outcome, c.outcome) << c.name;
    if (c.check) {
      c.check(SettingsPrefs::load().input);
    } else {
      EXPECT_EQ(box.stored(), before) << c.name;
    }
  }
}

// The pointer, keyboard-source and clock operations fail as every setting
// whose store failed does, with the one failure text and the reason.
TEST(AppliedOperations, AFailedSaveKeepsTheFileAndSaysTheSettingCouldNotBeSaved) {
  struct Case {
    const char* name;
    std::function<Applied()> apply;
  };
  // Each operation is wrapped in a function so that it runs inside the loop, after the sandbox and
  // the blocking folder have been set up.
  const std::vector<Case> cases = {
      {"pointer", [] { return apply_input_operation(input_operation::SetTapToClick{false}, fixture_layouts); }},
      {"keyboard source",
       [] { return apply_keyboard_source_operation(keyboard_source_operation::Add{"German"}, fixture_layouts); }},
      {"clock format", [] { return apply_time_date_operation(time_date_operation::SetHourCycle{true}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    fs::create_directories(box.settings_file); // there, but not readable as a file
    const Applied applied = c.apply();
    // Fatal on success, because the next checks read error(), which a successful outcome does not
    // have.
    ASSERT_FALSE(applied.outcome);
    const std::string reason = "could not read " + box.settings_file.string() + ": it is a folder, not a file";
    EXPECT_EQ(applied.outcome.error(), std::string(kavo_ui::setting_not_saved_prefix) + reason);
    // A failed save must not report any writes.
    EXPECT_TRUE(applied.writes.empty());
    // The folder must still be there: the operation may not clear the path to make room for its
    // own file.
    EXPECT_TRUE(fs::is_directory(box.settings_file));
  }
}

TEST(TimeDateOperations, SetTheZoneOnlyWhenTheDeviceListsIt) {
  namespace op = time_date_operation;
  struct Case {
    const char* name;
    std::string device;
    AppliedOutcome outcome;
    std::string zone_after;
  };
  // A fragment without outer braces, so that each case can close the object itself and add faults
  // beside it. The current zone is UTC, which makes an unchanged zone easy to tell from
  // Asia/Tokyo.
  const std::string zones = R"("timezones":["Asia/Tokyo","Europe/Berlin","UTC"],"timezone":"UTC")";
  // The two failures come from different steps. A fault in the listing leaves no zones to choose
  // from, so the requested zone counts as unavailable even though the file names it. A fault in
  // the change itself comes after the zone was found, and its text is added to the message.
  const std::vector<Case> cases = {
      {"a listed zone", R"({"time":{)" + zones + "}}", "time zone updated", "Asia/Tokyo"},
      {"a refused change",
       R"({"time":{)" + zones + R"(},"faults":{"time.set_timezone":"Access denied"}})",
       std::unexpected(std::string("time zone could not be changed: Access denied")),
       "UTC"},
      {"a failed listing counts as empty",
       R"({"time":{)" + zones + R"(},"faults":{"time.list_timezones":"no bus"}})",
       std::unexpected(std::string("time zone is not available on this device")),
       "UTC"},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write_device(c.device);
    EXPECT_EQ(apply_time_date_operation(op::SetTimezone{"Asia/Tokyo"}).outcome, c.outcome) << c.name;
    EXPECT_EQ(os_actions::time::get_time_sync_status().timezone, c.zone_after) << c.name;
  }
}

TEST(TimeDateOperations, AnUnlistedZoneIsNeverSet) {
  Sandbox box;
  // The fault would change the message if the zone were ever set.
  box.write_device(R"({"time":{"timezones":["UTC"]},"faults":{"time.set_timezone":"Access denied"}})");
  EXPECT_EQ(apply_time_date_operation(time_date_operation::SetTimezone{"Mars/Olympus"}).outcome,
            std::unexpected(std::string("time zone is not available on this device")));
}

TEST(TimeDateOperations, AHourCycleWithoutAStoredLocaleStartsFromTheDefaults) {
  Sandbox box;
  EXPECT_EQ(apply_time_date_operation(time_date_operation::SetHourCycle{false}).outcome, "clock format updated");
  // Only the hour cycle differs from a default Locale. Comparing the whole value shows that
  // storing it fills the other fields with their defaults.
  Locale expected;
  expected.time_format = HourCycle::H12;
  EXPECT_EQ(load_locale(), expected);
  EXPECT_EQ(apply_time_date_operation(time_date_operation::SetAutomaticTime{false}).outcome, "automatic time updated");
  EXPECT_EQ(os_actions::time::get_ntp(), false);
}

} // namespace
} // namespace settings
