// An operation that stores a preference is answered once its own write has
// ended. Walking the published operations of the sections that keep
// preferences: each one that changes the settings folder on a healthy disk
// is, with its write held and then failed, answered only after the write
// ended, "failed" with the page's line, leaves the files as they were, and
// fails again when asked again (the pane kept the stored value, not the
// refused one); with the disk healthy again the same value is stored.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"
#include "shown_sections.hpp"

#include <desktop_policy/defaults.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/workers.hpp>
#include <settings_store/sections.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionArgs;
using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using kavo_ui::RoadOutcome;

constexpr std::string_view disk_failure = "the disk is full";

// Two arguments to try, in turn, for an operation of one parameter.
std::optional<std::pair<ActionArgs, ActionArgs>> two_values(const ActionSpec& spec) {
  if (spec.params.size() != 1) {
    return std::nullopt;
  }
  const auto& param = spec.params.front();
  switch (param.kind) {
  case kavo_actions::ParamKind::boolean:
    return std::pair{ActionArgs().set(param.name, true), ActionArgs().set(param.name, false)};
  case kavo_actions::ParamKind::number:
    return std::pair{ActionArgs().set(param.name, 0.25), ActionArgs().set(param.name, 0.75)};
  case kavo_actions::ParamKind::text:
    if (param.options.size() >= 2) {
      return std::pair{ActionArgs().set(param.name, param.options[0]), ActionArgs().set(param.name, param.options[1])};
    }
    break;
  }
  return std::nullopt;
}

struct OperationCase {
  std::string resource;
  std::string action;
};

void collect_operations(const Resource& node, std::vector<OperationCase>& cases) {
  for (const auto& spec : node.actions) {
    if (spec.mode == kavo_actions::mode_effect && !spec.is_privileged && two_values(spec)) {
      cases.push_back({node.id, spec.id});
    }
  }
  for (const auto& child : node.children) {
    collect_operations(child, cases);
  }
}

class LateFailingOperations : public kavo_test::SectionWindow, public ::testing::WithParamInterface<SettingsSection> {
protected:
  void SetUp() override {
    open_on_road();
    app().select_section(GetParam());
    driver->pump();
  }

  std::vector<OperationCase> operations() {
    std::vector<OperationCase> cases;
    const std::string section = "settings.section:" + std::string(GetParam().id());
    for (const auto& tree : app().resources(driver->document())) {
      for (const auto& node : tree.children) {
        if (node.id == section) {
          collect_operations(node, cases);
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

  // Whether the action still takes the arguments (its options may follow
  // what is stored: a source added is no longer offered).
  bool takes(const OperationCase& c, const ActionArgs& args) {
    auto spec = road->find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    if (!spec || spec->params.size() != 1) {
      return false;
    }
    const auto& param = spec->params.front();
    auto text = args.text(param.name);
    return param.options.empty() || !text || std::ranges::find(param.options, *text) != param.options.end();
  }

  std::string invoke(const OperationCase& c, const ActionArgs& args) {
    auto ticket = road->invoke(driver->loop(), c.resource, c.action, args);
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }

  std::optional<RoadOutcome> polled(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    return outcome ? *outcome : std::nullopt;
  }

  // Runs the window, its workers included, until the invocation has ended.
  std::optional<RoadOutcome> outcome_of(const std::string& ticket) {
    return kavo_test::poll_frames(
        *driver, [&] { return polled(ticket); }, kavo_test::worker_patience);
  }

  std::optional<RoadOutcome> run(const OperationCase& c, const ActionArgs& args) { return outcome_of(invoke(c, args)); }

  // Invoked with the disk holding its write, which then fails.
  std::optional<RoadOutcome> run_into_failing_write(const OperationCase& c, const ActionArgs& args) {
    kavo_test::SlowDisk disk;
    disk.fail_with(std::string(disk_failure));
    const auto ticket = invoke(c, args);
    bool queued = false;
    for (int frame = 0; frame < 64 && !(queued = file_writer::busy()); ++frame) {
      run_frames(1);
    }
    EXPECT_TRUE(queued && disk.reached(1)) << "the value is being written";
    EXPECT_FALSE(disk.waited_on_owner()) << "the window's thread never writes";
    run_frames(4);
    EXPECT_FALSE(polled(ticket)) << "not answered before its write ended";
    disk.open();
    EXPECT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    return outcome_of(ticket);
  }

  kavo_test::XdgSandbox sandbox;
  std::vector<std::filesystem::path> stores = {*settings_json_path(),
                                               *settings_store::settings_path(),
                                               *desktop_policy::defaults::PersonalDefaults::default_path()};
};

TEST_P(LateFailingOperations, AnOperationWhoseWriteFailsLateIsAnsweredFailedAndNothingOfItIsKept) {
  int storing = 0;
  for (const auto& c : operations()) {
    SCOPED_TRACE(c.resource + " " + c.action);
    auto spec = road->find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    ASSERT_TRUE(spec);
    auto [first, second] = *two_values(*spec);
    // Healthy: the operation is one that stores into the settings folder.
    auto setup = run(c, first);
    if (!setup || (setup->kind != RoadOutcome::Kind::succeeded && setup->kind != RoadOutcome::Kind::completed)) {
      continue;
    }
    const auto with_first = stored();
    auto changed = run(c, second);
    ASSERT_TRUE(changed);
    if (changed->kind != RoadOutcome::Kind::succeeded || stored() == with_first || !takes(c, first)) {
      continue;
    }
    storing += 1;
    const auto with_second = stored();

    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      auto failed = run_into_failing_write(c, first);
      ASSERT_TRUE(failed) << "the operation ended";
      if (failed->kind != RoadOutcome::Kind::failed) {
        ADD_FAILURE() << kavo_ui::outcome_kind_name(failed->kind) << ": " << failed->message;
      }
      EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed)
          << kavo_ui::outcome_kind_name(failed->kind) << ": " << failed->message;
      EXPECT_TRUE(failed->message.starts_with(panes::setting_not_saved_prefix)) << failed->message;
      EXPECT_NE(failed->message.find(disk_failure), std::string::npos) << failed->message;
      EXPECT_TRUE(stored() == with_second) << "nothing of the refused value is stored";
    }

    auto stored_again = run(c, first);
    ASSERT_TRUE(stored_again);
    EXPECT_EQ(stored_again->kind, RoadOutcome::Kind::succeeded) << stored_again->message;
    // Stored again (a record with an audit of its changes is not the same
    // bytes as before).
    EXPECT_TRUE(stored() != with_second) << "the value is stored once the disk takes it";
  }
  EXPECT_GT(storing, 0) << "the section publishes operations that store a preference";
}

// The sections whose operations keep a preference in the settings folder.
const SettingsSection storing_sections[] = {SettingsSection::devices_sync,
                                            SettingsSection::sound,
                                            SettingsSection::displays,
                                            SettingsSection::power,
                                            SettingsSection::updates,
                                            SettingsSection::mouse_keyboard,
                                            SettingsSection::time_date};

INSTANTIATE_TEST_SUITE_P(Sections, LateFailingOperations, ::testing::ValuesIn(storing_sections), [](const auto& info) {
  return section_test_name(info.param);
});

} // namespace
} // namespace settings
