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

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;

constexpr std::string_view disk_failure = "the disk is full";

class RetriedSettingsRoad : public kavo_test::SectionWindow, public ::testing::WithParamInterface<SettingsSection> {
protected:
  void SetUp() override {
    open_on_road();
    app().select_section(GetParam());
    driver->pump();
  }

  std::vector<SettingCase> settings() {
    std::vector<SettingCase> cases;
    const std::string section = "settings.section:" + std::string(GetParam().id());
    for (const auto& tree : app().resources(driver->document())) {
      for (const auto& node : tree.children) {
        if (node.id == section) {
          collect_settings(node, cases);
        }
      }
    }
    return cases;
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

TEST_P(RetriedSettingsRoad, AValueRefusedByTheDiskIsStoredWhenAskedAgainOnceTheDiskTakesIt) {
  for (const auto& c : settings()) {
    SCOPED_TRACE(c.resource + " " + c.action);
    auto spec = road->find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    ASSERT_TRUE(spec);
    const auto changing = changing_setting(*spec, driver->document());
    if (!changing) {
      // Nothing to change to (a kind of file only one application opens);
      // the unwritable stores' walk names any other.
      continue;
    }

    const auto failed = run_on_failing_disk(c, changing->args);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed)
        << kavo_ui::outcome_kind_name(failed->kind) << ": " << failed->message;
    EXPECT_NE(failed->message.find(disk_failure), std::string::npos) << failed->message;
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

} // namespace
} // namespace settings
