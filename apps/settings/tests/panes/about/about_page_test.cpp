// The About page in the window of a fixture device: the identity it names
// and the backup button, pressed by a click and through its control.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/about/about_page.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/watched_writes.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/window_goes_on.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <runtime_identity/unix.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_test::shows;
using kavo_ui::testing::Driver;
using sim::Json;

TEST(AboutPage, TheContentShowsEveryCardFromTheRecord) {
  // The empty last field leaves the record without an identity key, while the name "Ana" is set,
  // so the two can be told apart.
  ThisDevice device{"Kavo OS 42", "6.9.0", "1h 2m", "studio", "x86_64", "Kavo K1", "15.6 GB", "Ana", {}};
  const auto shown = kavo_test::page_texts(*about_page_content(device, std::make_shared<DeedReport>()), {true, true});
  for (const auto* text : {"studio",
                           "Kavo OS 42",
                           "Workspace identity",
                           "Person",
                           "Ana",
                           "Identity",
                           "Identity backup",
                           "Create encrypted backup…",
                           "System",
                           "OS",
                           "Kernel",
                           "6.9.0",
                           "Architecture",
                           "x86_64",
                           "Uptime",
                           "1h 2m",
                           "Hardware",
                           "Processor",
                           "Kavo K1",
                           "Memory",
                           "15.6 GB"}) {
    EXPECT_TRUE(shows(shown, text)) << text;
  }
  EXPECT_TRUE(shows(shown, identity_code(device)));
  // Without a name the page has to say "Not connected" in its place. The content is built anew,
  // since it is made from the record passed in.
  device.identity_name.reset();
  EXPECT_TRUE(
      shows(kavo_test::page_texts(*about_page_content(device, std::make_shared<DeedReport>())), "Not connected"));
}

// The value beside a label in the shown page's rows.
std::string value_after(const kavo_ui::Widget& root, std::string_view label) {
  // This relies on the page's texts coming in reading order, with a value right after its label.
  // The first match counts, and a label that is missing or last gives an empty string.
  auto texts = kavo_test::page_texts(root);
  auto found = std::find(texts.begin(), texts.end(), label);
  return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
}

// The pane may not be in the widget tree yet. That counts as not knowing the identity, so a caller
// can poll this from the first frame on.
bool knows_identity(kavo_ui::testing::Driver& driver) {
  const auto* pane = kavo_test::find_widget<AboutPane>(driver.root());
  return pane != nullptr && pane->knows_identity();
}

// Opens the About section on a simulated device with a ready identity and starts each test once
// the pane has loaded it. The tests then compare what the page shows with what the device file
// records.
class AboutWindow : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    open_section(SettingsSection::about);
    // The identity arrives after the section opens, so a test that read the page at once could
    // still see the loading text. If the wait fails, the test body is not run.
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return knows_identity(*driver); }));
  }

  // The namespace is needed here: inside the class this member hides the free function of the same
  // name.
  std::string value_after(std::string_view label) { return panes::value_after(driver->root(), label); }
  // The file is read again on each call, so the result includes requests the page has just made.
  // If no tool was opened, the missing keys give null, whose size is 0.
  Json intents() const {
    return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["tools"]["intents"];
  }

  kavo_test::XdgSandbox sandbox;
  kavo_test::IdentityFixture identity;
};

TEST_F(AboutWindow, TheBackupButtonOpensTheBackupToolByAClickAndByItsControl) {
  EXPECT_TRUE(shows(kavo_test::page_texts(driver->root()), "Personal"));
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "about.identity-backup.button");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->control_resource());
  EXPECT_EQ(button->control_resource()->id, "kavo.control:about.identity-backup.button");
  EXPECT_EQ(button->control_resource()->title, "Create encrypted backup…");
  ASSERT_EQ(button->control_resource()->actions.size(), 1U);
  EXPECT_EQ(button->control_resource()->actions[0].id, "invoke");

  const auto rect = button->get_rect();
  // The click goes to the middle of the button's laid-out box, so it takes the same path through
  // hit testing as a person's click.
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  const Json backup = {{"kind", 4}, {"argument", nullptr}, {"connection", nullptr}};
  // One request after the click and two equal ones after the control's action show that both ways
  // do the same thing, and that neither sends it twice.
  EXPECT_EQ(intents(), Json::array({backup}));
  auto outcome = kavo_test::invoke_on_road(*driver, *road, "kavo.control:about.identity-backup.button", "invoke");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(intents(), Json::array({backup, backup}));
}

TEST_F(AboutWindow, ABackupToolThatCannotBeOpenedFailsAndIsSaidBesideTheButton) {
  const std::string said = std::string(backup_not_opened) + "the backup tool is not installed";
  // The fault is written after the window has opened, so it takes effect because the device file
  // is consulted when the tool is opened.
  auto device = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
  device["faults"] = {{"tools.open_tool", "the backup tool is not installed"}};
  kavo_test::write_device(sandbox, device.dump());

  auto outcome = kavo_test::invoke_on_road(*driver, *road, "kavo.control:about.identity-backup.button", "invoke");
  // Two levels of result are checked. The outcome being present means the request was carried
  // through; that the tool did not open is told by its kind and message.
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome->message, said);
  driver->pump();
  EXPECT_TRUE(shows(kavo_test::page_texts(driver->root()), said));
  // A failed opening must leave no request behind in the device file.
  EXPECT_FALSE(Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))).contains("tools"));

  // A click: the page keeps saying it, and the window's notice says it too.
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "about.identity-backup.button");
  ASSERT_NE(button, nullptr);
  // The message now stands on the page and may have moved the button, so its place is read again
  // before the click.
  auto rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  // A click has no caller to hand an outcome to, so the failure is read from the window's last
  // notice.
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, said);
  EXPECT_TRUE(shows(kavo_test::page_texts(driver->root()), said));

  // Once the tool opens, the line goes.
  device.erase("faults");
  // This copy was read before the first attempt and holds no tool requests. Writing it back
  // without the fault starts the count afresh, so the single intent below belongs to the last
  // click.
  kavo_test::write_device(sandbox, device.dump());
  // The button is looked up again because the page may have been rebuilt since, which would leave
  // the earlier pointer dangling.
  button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "about.identity-backup.button");
  ASSERT_NE(button, nullptr);
  rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  EXPECT_EQ(intents().size(), 1U);
  EXPECT_FALSE(shows(kavo_test::page_texts(driver->root()), said));
}

// Both sections must start from the same amount of memory, although About writes it as "16.0 GB"
// and Agent models as "16 GiB".
TEST_F(AboutWindow, TheMemoryIsTheFigureAgentModelsAssesses) {
  EXPECT_EQ(value_after("Memory"), "16.0 GB");
  app().select_section(SettingsSection::agent_models);
  driver->run_frame();
  // The pane must exist, have its service's answer and show a value; stopping at the first of
  // these could compare an empty text.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
    auto* pane = kavo_test::find_widget<AgentModelsPane>(driver->root());
    return pane != nullptr && !pane->awaits_service() && !value_after("System memory").empty();
  }));
  EXPECT_EQ(value_after("System memory"), "16 GiB");
}

// A fresh profile's first look at the identity writes the default one. It is
// written by the pane's worker, held here on a slow disk, while the window
// draws and answers and the identity's rows say they load.
class AboutFirstLook : public kavo_test::SectionWindow {
protected:
  kavo_test::XdgSandbox sandbox;
  // The identities of the data folder, where the default one is put.
  kavo_test::ScopedEnv data_folder{runtime_identity::unix::identity_root_variable, ""};
};

TEST_F(AboutFirstLook, TheDefaultIdentityIsWrittenOffTheWindowsThreadWhileThePageSaysItLoads) {
  const auto index = sandbox.data / "kavo" / "identities" / runtime_identity::unix::index_file_name;
  // The watch has to be in place before the section opens, or the worker could write the files
  // before anything holds them.
  kavo_test::WatchedWrites disk(runtime_identity::unix::default_identity_files());
  open_section(SettingsSection::about);
  driver->pump();
  ASSERT_TRUE(disk.reached()) << "the identity's first write waits on the disk";
  EXPECT_EQ(panes::value_after(driver->root(), "Person"), identity_loading_text);
  EXPECT_EQ(panes::value_after(driver->root(), "Identity"), identity_loading_text);
  EXPECT_TRUE(file_writer::busy()) << "the files it may write count as writes in progress";
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
  // While the write is held the index must not exist, so the loading rows above cannot be the
  // result of a finished write.
  EXPECT_FALSE(std::filesystem::exists(index));

  // From here the worker can finish. The test waits for the pane to know the identity before it
  // looks for the file.
  disk.release();
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return knows_identity(*driver); }));
  EXPECT_EQ(panes::value_after(driver->root(), "Person"), "Personal");
  EXPECT_TRUE(std::filesystem::exists(index));
  const auto written = disk.written();
  EXPECT_NE(std::ranges::find(written, index), written.end()) << "by the worker";
  // The streamed text is evaluated just when the check fails, that is when the list has an entry,
  // so front() is not called on an empty list.
  EXPECT_TRUE(disk.flushed_on_window_thread().empty()) << disk.flushed_on_window_thread().front();
}

} // namespace
} // namespace settings::panes
