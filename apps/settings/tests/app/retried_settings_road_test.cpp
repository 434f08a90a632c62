// A change the disk refused is stored when it is asked for again once the
// disk takes it: walking every published set-setting of every section, each
// value whose write fails on the writer's thread is answered failed, and the
// same value asked again on a healthy disk is answered completed and changes
// the stored files. Nothing the pane keeps beside its document (a label, a
// value last seen) still reads as if the refused value had been taken.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"
#include "published_settings.hpp"
#include "shown_sections.hpp"

#include <desktop_policy/defaults.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <settings_store/sections.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;

constexpr std::string_view disk_failure = "the disk is full";

class SettingsOnDisk : public kavo_test::SectionWindow {
protected:
  std::vector<SettingCase> settings_of(SettingsSection shown) {
    return settings_of_section(app().resources(driver->document()), "settings.section:" + std::string(shown.id()));
  }

  // A value of the setting that changes what its control shows now.
  std::optional<ChangingSetting> changing(const SettingCase& c) {
    auto spec = road->find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    EXPECT_TRUE(spec);
    return spec ? changing_setting(*spec, driver->document()) : std::nullopt;
  }

  // The three stores as the disk holds them.
  std::vector<std::string> stored() const {
    std::vector<std::string> files;
    for (const auto& store : stores) {
      files.push_back(stored_file::read(store).value_or("<none>"));
    }
    return files;
  }

  // Runs the window, its writes and workers included, until the
  // invocation has ended.
  std::optional<RoadOutcome> run(const SettingCase& c, const ActionArgs& args) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, c.resource, c.action, args, kavo_test::worker_patience);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? std::optional(*outcome) : std::nullopt;
  }

  // The same, with every write failing on the writer's thread.
  std::optional<RoadOutcome> run_on_failing_disk(const SettingCase& c, const ActionArgs& args) {
    kavo_test::SlowDisk disk;
    disk.fail_with(std::string(disk_failure));
    disk.open();
    auto outcome = run(c, args);
    EXPECT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    return outcome;
  }

  kavo_test::XdgSandbox sandbox;
  std::vector<std::filesystem::path> stores = {*settings_json_path(),
                                               *settings_store::settings_path(),
                                               *desktop_policy::defaults::PersonalDefaults::default_path()};
};

class RetriedSettingsRoad : public SettingsOnDisk, public ::testing::WithParamInterface<SettingsSection> {
protected:
  void SetUp() override {
    open_on_road();
    app().select_section(GetParam());
    driver->pump();
  }
};

TEST_P(RetriedSettingsRoad, AValueRefusedByTheDiskIsStoredWhenAskedAgainOnceTheDiskTakesIt) {
  for (const auto& c : settings_of(GetParam())) {
    SCOPED_TRACE(c.resource + " " + c.action);
    const auto changing = this->changing(c);
    if (!changing) {
      // Nothing to change to (a kind of file only one application opens);
      // the unwritable stores' walk names any other.
      continue;
    }

    const auto failed = run_on_failing_disk(c, changing->args);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed)
        << kavo_ui::outcome_kind_name(failed->kind) << ": " << failed->message;
    if (failed->message.find(disk_failure) == std::string::npos) {
      // Refused for itself (a chord another action holds), not by the disk.
      continue;
    }
    driver->pump();
    EXPECT_EQ(shown_value(driver->document(), changing->key), changing->before) << "the stored value is shown again";

    const auto before = stored();
    const auto again = run(c, changing->args);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, RoadOutcome::Kind::completed)
        << kavo_ui::outcome_kind_name(again->kind) << ": " << again->message;
    EXPECT_TRUE(stored() != before) << "the value asked again is stored";
    driver->pump();
    EXPECT_EQ(shown_value(driver->document(), changing->key), changing->value) << "and shown";
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, RetriedSettingsRoad, ::testing::ValuesIn(SIDEBAR_ORDER), [](const auto& info) {
  return section_test_name(info.param);
});

// A write that fails on the writer's thread may end before the page that
// took the value has looked at it, or after: either way the change is
// answered failed. Each switch is flipped on a page opened anew, as an agent
// that reads the page before each change does.
class FailingSwitches : public SettingsOnDisk {
protected:
  void SetUp() override { open_on_road(); }
};

TEST_F(FailingSwitches, NoSwitchWhoseWriteFailsIsAnsweredSuccessOnAPageOpenedAnew) {
  const struct {
    SettingsSection section;
    std::string_view action;
  } switches[] = {
      {SettingsSection::notifications, "dnd"},
      {SettingsSection::appearance, "high_contrast"},
      {SettingsSection::accessibility, "sticky-keys"},
      {SettingsSection::mouse_keyboard, "spell-checking"},
  };
  constexpr int flips = 3;
  kavo_test::SlowDisk disk;
  disk.fail_with(std::string(disk_failure));
  disk.open();
  for (const auto& flipped : switches) {
    SCOPED_TRACE(std::string(flipped.section.id()) + " " + std::string(flipped.action));
    int answered_success = 0;
    for (int flip = 0; flip < flips; ++flip) {
      app().select_section(SettingsSection::about);
      driver->pump();
      app().select_section(flipped.section);
      driver->pump();
      const auto settings = settings_of(flipped.section);
      const auto c = std::ranges::find(settings, flipped.action, &SettingCase::action);
      ASSERT_NE(c, settings.end());
      const auto value = changing(*c);
      ASSERT_TRUE(value);
      const auto outcome = run(*c, value->args);
      ASSERT_TRUE(outcome);
      answered_success += outcome->kind != RoadOutcome::Kind::failed ? 1 : 0;
      EXPECT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    }
    EXPECT_EQ(answered_success, 0) << "of " << flips << " flips whose write failed";
  }
}

} // namespace
} // namespace settings
