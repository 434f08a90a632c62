// Opening a page writes nothing. With the three settings stores unwritable
// (a folder where each belongs), every section is opened on the default
// simulated device and left to settle: no page says a setting could not be
// saved, the window shows no notice, and no file under the configuration
// and state folders is written, added or removed. What the simulated device
// keeps for the host (its "system" folder, read as /proc, /etc …, the display
// probe's snapshot, the log of the tools run and its document's lock) is the
// host's, not the program's.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"
#include "shown_sections.hpp"

#include <desktop_policy/defaults.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <settings_store/sections.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::chrono_literals;

// What stands under a folder: each entry's kind, size, time and content.
using FolderLook = std::map<std::string, std::string>;

FolderLook look_at(const std::filesystem::path& folder) {
  FolderLook look;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const auto status = entry.symlink_status();
    std::string seen = std::to_string(static_cast<int>(status.type()));
    if (std::filesystem::is_regular_file(status)) {
      seen += " " + std::to_string(entry.last_write_time().time_since_epoch().count()) + " " +
              kavo_test::read_file(entry.path());
    }
    look.emplace(std::filesystem::relative(entry.path(), folder).string(), std::move(seen));
  }
  return look;
}

// The entries that differ between two looks, named.
std::vector<std::string> changed_between(const FolderLook& before, const FolderLook& after) {
  std::vector<std::string> changed;
  for (const auto& [name, seen] : after) {
    auto was = before.find(name);
    if (was == before.end()) {
      changed.push_back(name + " was added");
    } else if (was->second != seen) {
      changed.push_back(name + " was written");
    }
  }
  for (const auto& [name, seen] : before) {
    if (!after.contains(name)) {
      changed.push_back(name + " was removed");
    }
  }
  return changed;
}

// A text that says a save failed.
bool tells_of_a_failed_save(std::string_view text) {
  return text.find("not saved") != std::string_view::npos || text.find("not be saved") != std::string_view::npos;
}

class OpeningWritesNothing : public kavo_test::SectionWindow, public ::testing::WithParamInterface<SectionCase> {
protected:
  void SetUp() override {
    kavo_test::write_device(sandbox, sim::default_document().dump(2));
    for (const auto& store : {*settings_json_path(),
                              *settings_store::settings_path(),
                              *desktop_policy::defaults::PersonalDefaults::default_path()}) {
      std::filesystem::create_directories(store);
    }
  }

  FolderLook look() {
    FolderLook both;
    for (const auto& [name, seen] : look_at(sandbox.config)) {
      both.emplace("config/" + name, seen);
    }
    const auto of_device = [&](const std::filesystem::path& path) {
      return std::filesystem::relative(path, sandbox.state).string();
    };
    const auto system = of_device(sim::system_file("/"));
    const std::vector<std::string> host_files = {of_device(sim::device_path()) + ".lock",
                                                 of_device(sim::device_folder() / "display-snapshot.json"),
                                                 of_device(kavo_test::command_log_file(sandbox))};
    for (const auto& [name, seen] : look_at(sandbox.state)) {
      if (!name.starts_with(system) && std::ranges::find(host_files, name) == host_files.end()) {
        both.emplace("state/" + name, seen);
      }
    }
    return both;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_P(OpeningWritesNothing, NoFileChangesAndNoPageSaysASaveFailed) {
  const auto before = look();
  open_section(GetParam().section);
  driver->run_frame();
  driver->pump();
  auto& content = *app().shell()->content();
  const auto page_shows = [&](std::string_view text) {
    return !text.empty() && kavo_test::shows(kavo_test::page_texts(content), text);
  };
  ASSERT_TRUE(kavo_test::run_until(
      *driver, [&] { return page_shows(GetParam().shown) || page_shows(GetParam().shown_without); }));
  // Time passes as it does for a page left open, so late writes come too.
  for (int frame = 0; frame < 20; ++frame) {
    driver->advance(250ms);
    driver->pump();
  }

  for (const auto& text : kavo_test::page_texts(content)) {
    EXPECT_FALSE(tells_of_a_failed_save(text)) << text;
  }
  for (const auto* run : driver->scene().all<kavo_ui::TextCommand>()) {
    EXPECT_FALSE(tells_of_a_failed_save(run->text)) << run->text;
  }
  EXPECT_FALSE(road->shown_notice()) << road->shown_notice()->outcome.message;
  EXPECT_EQ(kavo_ui::take_setting_failure(driver->document()), std::nullopt);
  EXPECT_EQ(changed_between(before, look()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sections, OpeningWritesNothing, ::testing::ValuesIn(sections), [](const auto& info) {
  return section_test_name(info.param.section);
});

} // namespace
} // namespace settings
