// The Device Privacy & Security page on a fixture device: drawn at once with
// the probe rows waiting, filled when the probes answer, and its one button
// pressed by a click and through the control's action.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/privacy/privacy_page.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <settings_store/config_root.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace settings::panes {
namespace {

using kavo_test::shows;
using kavo_ui::testing::Driver;
using sim::Json;

// The values stand behind the texts expected below: the "crypt" layer under the root device gives
// "Encrypted", the running firewalld gives "Active · firewalld", and the one active use gives
// "Meet" with "Using microphone".
constexpr std::string_view fixture_device = R"({
  "privacy": {"active_uses": [{"app_id": "org.example.Meet", "display_name": "Meet", "detail": "",
                               "device": "microphone"}],
              "camera_present": true, "camera_switch": 2, "mic_switch": 0, "mic_mute": "unavailable"},
  "security": {"root_source": "/dev/mapper/root",
               "block_devices": {"/dev/mapper/root": ["crypt", "part", "disk"]},
               "firewalld": "running"}})";

// Three grants with three kinds of expiry: none is shown as "Always", EndOfSession as "Until log
// out" and AtUnix as "Temporary". The "*" host appears as "Any host".
constexpr std::string_view two_workspaces = R"({"workspaces": [
  {"name": "Home", "capabilities": [
    {"subject": {"Principal": {"App": "org.example.Notes"}}, "scope": {"FsPath": "/home/ana/Notes"},
     "effect": "Grant", "verb": "Write"}]},
  {"name": "Work", "capabilities": [
    {"subject": {"Principal": {"App": "org.example.Meet"}}, "scope": {"Device": "camera"}, "effect": "Grant",
     "verb": "Read", "expiry": "EndOfSession"},
    {"subject": {"Principal": {"App": "org.example.Meet"}}, "scope": {"NetHost": "*"}, "effect": "Grant",
     "verb": "Read", "expiry": {"AtUnix": 1700000000}}]}]})";

// SetUp writes the device and the workspace record but opens no window, so a test can still change
// or delete either of them before calling open_window().
class PrivacyPage : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    kavo_test::write_device(sandbox, std::string(fixture_device));
    // The sandbox is a member and exists before SetUp runs, so the configuration root is asked for
    // only once it is in place.
    kavo_test::write_file(*settings_store::config_root() / "state.json", std::string(two_workspaces));
  }

  void open_window() {
    // Does not wait for the probes. A test that needs their answers runs frames until probing() is
    // false.
    open_section(SettingsSection::permissions);
    driver->pump();
  }

  PrivacyPane& pane() { return *kavo_test::find_widget<PrivacyPane>(driver->root()); }
  std::vector<std::string> texts() { return kavo_test::page_texts(driver->root(), {true, true}); }
  // Read from the device file anew each time: every opened tool adds one entry, so the array shows
  // how often the button took effect.
  Json intents() const {
    return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["tools"]["intents"];
  }

  kavo_test::XdgSandbox sandbox;
};

// Uses the page on its own, without a window, with workers that run only when told. This makes the
// moment before the probes answer last long enough to be looked at.
TEST_F(PrivacyPage, TheProbeRowsWaitForTheirWorkerAndTheRestIsReadAtOnce) {
  kavo_test::TempDir efivars;
  // The length is given because the bytes contain zeros, at the first of which a plain string
  // literal would end. The page takes this directory as its argument, so the result does not
  // depend on the machine running the test.
  kavo_test::write_file(efivars.path() / "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c",
                        std::string("\x06\0\0\0\1", 5));
  PrivacyPane page(efivars.path());
  auto held = std::make_shared<HeldWorkers>();
  page.use_workers(WorkerStarter::holding(held));
  kavo_ui::StateDocument document;
  kavo_ui::SyncContext context(kavo_ui::Instant{1, 0});
  page.sync(document, context);
  EXPECT_TRUE(page.probing());
  auto shown = kavo_test::page_texts(*page.fresh_page());
  // The search wants these six texts next to each other and in this order, so each value is tied
  // to its label. Secure Boot already has its answer here, as it does not wait for the worker.
  const std::vector<std::string> waiting = {
      "Disk encryption", "Unavailable", "Secure Boot", "Enabled", "Firewall", "Unavailable"};
  EXPECT_NE(std::search(shown.begin(), shown.end(), waiting.begin(), waiting.end()), shown.end());
  // One worker answers both waiting rows; a second one would make this count 2.
  EXPECT_EQ(held->run_all(), 1U);
  // The worker's answer enters the page with the next sync, and the page is then built anew to
  // show it.
  page.sync(document, context);
  EXPECT_FALSE(page.probing());
  shown = kavo_test::page_texts(*page.fresh_page());
  const std::vector<std::string> answered = {
      "Disk encryption", "Encrypted", "Secure Boot", "Enabled", "Firewall", "Active · firewalld"};
  EXPECT_NE(std::search(shown.begin(), shown.end(), answered.begin(), answered.end()), shown.end());
  for (const auto* text : {"Camera",
                           "Blocked by software",
                           "Microphone",
                           "Not available",
                           "Microphone mute",
                           "Meet",
                           "Using microphone",
                           "3 grants across 2 workspaces",
                           "Home",
                           "org.example.Notes",
                           "/home/ana/Notes  ·  read & write",
                           "Work",
                           "Capture video",
                           "Any host"}) {
    EXPECT_TRUE(shows(shown, text)) << text;
  }
  // The grant rows' category and expiry badges, in page order.
  auto answered_page = page.fresh_page();
  // The badges found are pointers into the page, so answered_page has to stay alive while they are
  // read.
  std::vector<std::string> badges;
  for (const auto* badge : kavo_test::find_all<kavo_ui::Badge>(*answered_page)) {
    badges.push_back(badge->text());
  }
  // Two badges to a grant, category before expiry: the "*" host grant ends the list with "Network"
  // and "Temporary".
  EXPECT_EQ(badges, (std::vector<std::string>{"Files", "Always", "Camera", "Until log out", "Network", "Temporary"}));
}

// Both ways of pressing the button must record the same intent, so the second press is expected to
// add an exact copy of the first.
TEST_F(PrivacyPage, TheButtonOpensWorkspaceAccessByAnAgentAndByAClick) {
  open_window();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane().probing(); }));
  EXPECT_TRUE(shows(texts(), "Active · firewalld"));
  // The grant cards lie below an ordinary window: a tall surface shows the whole page.
  if (const char* shot = std::getenv("KAVO_PRIVACY_PAGE_PNG")) {
    // Happens only when the variable names a file. The larger surface stays for the rest of the
    // test, which is why the button's rectangle is read afterwards.
    driver->surface().resize(kavo_ui::SurfaceSize{1280, 1900, 1.0});
    driver->pump();
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "open-workspace-privacy");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->control_resource());
  EXPECT_EQ(button->control_resource()->id, "kavo.control:open-workspace-privacy");
  EXPECT_EQ(button->control_resource()->title, "Open current workspace access");
  // The button offers a single action, the one invoked through the road below.
  ASSERT_EQ(button->control_resource()->actions.size(), 1U);
  EXPECT_EQ(button->control_resource()->actions[0].id, "invoke");

  auto outcome = kavo_test::invoke_on_road(*driver, *road, "kavo.control:open-workspace-privacy", "invoke");
  ASSERT_TRUE(outcome) << outcome.error();
  const Json access = {{"kind", 3}, {"argument", 2}, {"connection", nullptr}};
  EXPECT_EQ(intents(), Json::array({access}));
  const auto rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // Runs the click through before the device file is read again.
  driver->pump();
  EXPECT_EQ(intents(), Json::array({access, access}));
}

TEST_F(PrivacyPage, AFailedOpenIsAnsweredFailedAndSaidBesideTheButton) {
  // The line is the page's fixed beginning followed by the device's own error text, and the same
  // line is expected on the page, in the outcome and in the notice.
  const std::string said = std::string(workspace_access_not_opened) + "no workspace tool";
  auto device = Json::parse(fixture_device);
  device["faults"] = {{"tools.open_tool", "no workspace tool"}};
  // Replaces the device written by SetUp, and so must come before the window opens.
  kavo_test::write_device(sandbox, device.dump());
  open_window();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane().probing(); }));
  // Taken after the probes have answered; otherwise their rows would change too and spoil the
  // comparison below.
  auto before = texts();
  EXPECT_FALSE(shows(before, said));
  auto outcome = kavo_test::invoke_on_road(*driver, *road, "kavo.control:open-workspace-privacy", "invoke");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome->message, said);
  driver->pump();
  auto after = texts();
  auto line = std::ranges::find(after, said);
  ASSERT_NE(line, after.end()) << "the page says it";
  // The texts come in page order, so the entry just before the error line is its neighbour on the
  // page.
  EXPECT_EQ(*std::prev(line), "Open current workspace access") << "beside the button";
  // With the one new line taken out, the page must equal the earlier one text for text.
  after.erase(line);
  EXPECT_EQ(after, before) << "nothing else changed";
  // A failed opening records no intent, not even an empty list.
  EXPECT_FALSE(Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))).contains("tools"));

  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "open-workspace-privacy");
  ASSERT_NE(button, nullptr);
  const auto rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  // A click has no ticket to carry an outcome, so its failure is found in the road's last notice.
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, said);
  EXPECT_TRUE(shows(texts(), said));
}

TEST_F(PrivacyPage, WithoutTheRecordTheAccessCardSaysItIsUnavailable) {
  // Takes away the record that SetUp wrote, before the page has read it.
  std::filesystem::remove(*settings_store::config_root() / "state.json");
  open_window();
  const auto shown = texts();
  EXPECT_TRUE(shows(shown, "Workspace access status unavailable"));
  // A record that cannot be read must not look like one without grants: that would tell the person
  // that no app has access when it is simply not known.
  EXPECT_FALSE(shows(shown, "No workspace access grants"));
  // The rest of the page is still drawn when the record is absent.
  EXPECT_TRUE(shows(shown, "Where enforcement happens"));
}

} // namespace
} // namespace settings::panes
