// The Displays pane looks at the display snapshot on a worker, since
// bringing the file up to date writes it: while the look is held the window
// goes on and the file counts as a write in progress; the first look only
// notes the file's time, a later one that finds it changed shows the outputs
// anew, and one that finds something else standing there leaves it and
// names it.

#include "display_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/pane_factory.hpp"
#include "app/settings_app.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/window_goes_on.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace settings::panes::testing {
namespace {

using namespace std::chrono_literals;

class DisplaySnapshotLook : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    auto held = jobs;
    open_section(SettingsSection::displays,
                 settings_launch_description(
                     replacing_pane(SettingsSection::displays, [held](SettingsSection, const PaneCells& cells) {
                       auto pane =
                           DisplayPane().with_requests(cells.device_local_requests).with_status(cells.held_operations);
                       pane.use_workers(WorkerStarter::holding(held));
                       return kavo_ui::boxed(std::move(pane));
                     })));
    driver->pump();
  }

  std::filesystem::path snapshot() const {
    return kavo_test::device_file(device.sandbox).parent_path() / "display-snapshot.json";
  }
  bool page_shows(std::string_view text) {
    return kavo_test::shows(kavo_test::page_texts(*kavo_test::find_widget<DisplayPane>(driver->root())), text);
  }
  // Runs the held probe and looks, and the frames that take their answers.
  void let_workers() {
    jobs->run_all();
    driver->run_frame();
    driver->pump();
  }
  void rename_external_display(const std::string& name) {
    device.edit_displays([&](Json& displays) { displays["outputs"][1]["name"] = name; });
  }

  DisplayDevice device;
  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
};

TEST_F(DisplaySnapshotLook, OpeningThePageWritesTheSnapshotOnAWorker) {
  EXPECT_TRUE(page_shows("DELL U2723QE")) << "the outputs are read with the page";
  EXPECT_FALSE(std::filesystem::exists(snapshot())) << "nothing is written on the window's thread";
  EXPECT_TRUE(file_writer::busy()) << "the snapshot counts as a write in progress";
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));

  let_workers();
  EXPECT_TRUE(std::filesystem::exists(snapshot()));
  EXPECT_FALSE(file_writer::busy());
  EXPECT_TRUE(page_shows("DELL U2723QE"));
}

TEST_F(DisplaySnapshotLook, ALaterLookThatFindsTheOutputsChangedShowsThemOnceItHasWritten) {
  let_workers();
  rename_external_display("LG UltraFine");
  driver->advance(1100ms);
  EXPECT_EQ(jobs->waiting(), 1U) << "the look waits on its worker";
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
  EXPECT_TRUE(page_shows("DELL U2723QE")) << "the page changes only with the look's answer";

  let_workers();
  EXPECT_TRUE(page_shows("LG UltraFine"));
  EXPECT_NE(kavo_test::read_file(snapshot()).find("LG UltraFine"), std::string::npos);
}

TEST_F(DisplaySnapshotLook, ALookThatCannotWriteTheFileLeavesWhatStandsThereAndNamesIt) {
  let_workers();
  rename_external_display("LG UltraFine");
  driver->advance(1100ms);
  ASSERT_EQ(jobs->waiting(), 1U);
  // A folder where the file belongs once the look was asked for: it is not
  // the probe's file, so it stays.
  std::filesystem::remove(snapshot());
  std::filesystem::create_directories(snapshot());
  logging::Capture log;
  let_workers();
  EXPECT_FALSE(file_writer::busy());
  EXPECT_TRUE(std::filesystem::is_directory(snapshot()));
  const auto warnings = log.with_message("the display snapshot file cannot be read; it is left as it is");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings.front().field("path"), snapshot().string());
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
}

} // namespace
} // namespace settings::panes::testing
