// The window on a device whose stored and device files are not files it can
// use: a pipe, a link to a pipe, a folder, a file over the readers' limit.
// Every page opens and serves, the log names each such file once, nothing
// that stands there is replaced, and a save that would outgrow the readers
// fails and leaves the stored file as it was.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "faults/unreadable_file.hpp"
#include "prefs/settings_document.hpp"
#include "shown_sections.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/swelling_json.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {
namespace {

using kavo_ui::testing::Driver;

class UnusablePlaces : public ::testing::Test {
protected:
  std::filesystem::path device_folder() const { return kavo_test::device_file(sandbox).parent_path(); }
  std::filesystem::path system_file(std::string_view path) const { return device_folder() / "system" / path; }
  std::filesystem::path config_file(std::string_view name) const { return sandbox.config / "kavo" / name; }

  void open_window() {
    auto opened = Driver::open(settings_launch_description());
    ASSERT_TRUE(opened) << opened.error();
    driver = std::move(*opened);
    road = &kavo_test::install_action_road(*driver);
    driver->pump();
  }
  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  // Shows the section and runs the window until its page has what it shows.
  void open_section(const SectionCase& section) {
    app().select_section(section.section);
    driver->run_frame();
    driver->pump();
    EXPECT_TRUE(kavo_test::run_until(
        *driver,
        [&] { return shows(section.shown) || (!section.shown_without.empty() && shows(section.shown_without)); }))
        << section.section.id() << " never showed " << section.shown << ": "
        << ::testing::PrintToString(kavo_test::page_texts(*app().shell()->content()));
  }
  bool shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(*app().shell()->content()), text); }

  // The warnings of the log that name the file.
  std::size_t naming(const logging::Capture& log, const std::filesystem::path& path) const {
    const auto events = log.events();
    return static_cast<std::size_t>(std::ranges::count_if(events, [&](const logging::Event& event) {
      const std::string* named = event.field("path");
      const std::string* error = event.field("error");
      return (named != nullptr && *named == path.string()) ||
             (error != nullptr && error->find(path.string()) != std::string::npos);
    }));
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
  kavo_ui::ActionRoad* road = nullptr;
};

TEST_F(UnusablePlaces, AboutAndUsersServeAndNameEachDeviceFileOnce) {
  const auto os_release = system_file("etc/os-release");
  const auto group = system_file("etc/group");
  kavo_test::place_unusable_file(os_release, kavo_test::UnusableFile::huge);
  kavo_test::place_unusable_file(group, kavo_test::UnusableFile::folder);
  logging::Capture log;
  open_window();

  open_section({SettingsSection::about, "Create encrypted backup…"});
  EXPECT_TRUE(shows("kavo-laptop")) << "the other facts are shown";
  EXPECT_TRUE(shows("unknown")) << "the system's name falls back";
  open_section({SettingsSection::users, "Enable automatic login"});
  // More frames change nothing: the files are read as the pages open.
  for (int frame = 0; frame < 5; ++frame) {
    driver->advance(std::chrono::seconds(2));
  }

  auto warnings = log.with_message(unreadable_file_warning);
  const auto named = [&](const std::filesystem::path& path) {
    return std::ranges::count_if(warnings, [&](const logging::Event& e) { return *e.field("path") == path.string(); });
  };
  EXPECT_EQ(named(os_release), 1) << "os-release";
  EXPECT_EQ(named(group), 1) << "group";
  EXPECT_EQ(std::filesystem::file_size(os_release), kavo_test::huge_file_size);
  EXPECT_TRUE(std::filesystem::is_directory(group));
}

// What stands at a place: a pipe of the test's own, or a link to one (no
// device node, so the test needs no privilege and risks none).
enum class Stand { fifo, link_to_fifo };

struct Place {
  std::filesystem::path path;
  // Whether the program reads the file, so that its log names it; a marker
  // whose presence is all it holds, and the tools' own log, are not read.
  bool read = true;
};

struct PlacesCase {
  std::string name;
  Stand stand;
  // Whether device.json is one of them: the device then reads as the
  // built-in one and provides none of its files.
  bool device_document;
};

void PrintTo(const PlacesCase& c, std::ostream* out) {
  *out << c.name;
}

class UnwritablePlaces : public UnusablePlaces, public ::testing::WithParamInterface<PlacesCase> {
protected:
  // Every stored and device file that a page writes when it opens or when
  // it is used.
  std::vector<Place> places() const {
    std::vector<Place> all = {
        {config_file("settings.json")},
        {config_file("settings-store.json")},
        {config_file("default-apps.json")},
        {config_file("accounts/legacy-settings-import-v1"), false},
        {device_folder() / "display-snapshot.json"},
        {kavo_test::command_log_file(sandbox), false},
        {system_file("proc/meminfo")},
        {system_file("etc/passwd")},
        {system_file("etc/group")},
        {system_file("etc/os-release")},
        {system_file("proc/sys/kernel/osrelease")},
        {system_file("proc/sys/kernel/hostname")},
        {system_file("proc/uptime")},
        {system_file("proc/cpuinfo")},
    };
    if (GetParam().device_document) {
      all.push_back({kavo_test::device_file(sandbox)});
    }
    return all;
  }

  void place(const std::filesystem::path& path, Stand stand) const {
    std::filesystem::create_directories(path.parent_path());
    const auto pipes = sandbox.dir.path() / "pipes";
    std::filesystem::create_directories(pipes);
    const auto fifo = stand == Stand::fifo ? path : pipes / std::to_string(std::hash<std::string>{}(path.string()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    if (stand == Stand::link_to_fifo) {
      std::filesystem::create_symlink(fifo, path);
    }
  }

  // Still a pipe, or still a link to the same pipe.
  static std::string what_stands(const std::filesystem::path& path) {
    std::error_code ec;
    std::string text = std::filesystem::is_fifo(std::filesystem::status(path, ec)) ? "a pipe" : "no pipe";
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
      text += " through a link to " + std::filesystem::read_symlink(path, ec).string();
    }
    return text;
  }
};

TEST_P(UnwritablePlaces, EveryPageOpensAndLeavesWhatStandsWhereItsFilesBelong) {
  std::vector<std::pair<Place, std::string>> placed;
  for (const auto& where : places()) {
    place(where.path, GetParam().stand);
    placed.emplace_back(where, what_stands(where.path));
  }
  logging::Capture log;
  open_window();
  for (const auto& section : sections) {
    open_section(section);
  }
  // A page's own file is written by its worker (the display snapshot's).
  ASSERT_TRUE(file_writer::wait_idle(std::chrono::seconds(60)));
  for (const auto& [where, stood] : placed) {
    EXPECT_EQ(what_stands(where.path), stood) << where.path;
    if (where.read) {
      EXPECT_GE(naming(log, where.path), 1U) << where.path << " is not named in the log";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stands,
                         UnwritablePlaces,
                         ::testing::Values(PlacesCase{"pipes", Stand::fifo, false},
                                           PlacesCase{"links_to_pipes", Stand::link_to_fifo, false},
                                           PlacesCase{"pipes_with_the_device_document", Stand::fifo, true},
                                           PlacesCase{
                                               "links_to_pipes_with_the_device_document", Stand::link_to_fifo, true}),
                         [](const ::testing::TestParamInfo<PlacesCase>& info) { return info.param.name; });

TEST_F(UnusablePlaces, ASaveThatWouldOutgrowTheReadersFailsAndLeavesTheFile) {
  const auto path = *settings_json_path();
  // Compact, the foreign member is small; saved indented, it is not.
  kavo_test::write_file(
      path, R"({"version": 1, "appearance": {"theme": "Dark"}, "foreign": )" + kavo_test::swelling_json_value() + "}");
  const auto before = kavo_test::read_file(path);
  open_window();

  auto outcome = kavo_test::invoke_on_road(*driver,
                                           *road,
                                           "settings.section:appearance",
                                           "theme",
                                           kavo_actions::ActionArgs{nlohmann::ordered_json{{"choice", "Light"}}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::failed) << outcome->message;
  EXPECT_NE(outcome->message.find("could not write " + path.string() + ": it is larger than 16 MiB"), std::string::npos)
      << outcome->message;
  EXPECT_EQ(kavo_test::read_file(path), before);
  EXPECT_EQ(SettingsPrefs::load().appearance.theme, "Dark");
}

} // namespace
} // namespace settings
