// The Notifications pane in the window: what it publishes and shows for a
// stored record, the handshake of its controls, the record it writes, and an
// agent's choices arriving through the action road.

#include "panes/notifications/notifications_pane.hpp"

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/pane_factory.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_test::find_widget;
using kavo_ui::testing::Driver;
using nlohmann::ordered_json;

// Runs the real settings window over sandboxed folders. A test writes the device and settings
// files first, opens the window, then acts through widgets or the action road. Results are checked
// in three places that must agree: the document's published keys, the widgets on the page and
// settings.json on disk.
class NotificationsWindow : public kavo_test::SectionWindow {
protected:
  // Leaves the window on whichever section it opens with, for tests that need Notifications not to
  // be showing yet. Without `settings` no file is written, which is how a first run looks.
  void start(std::optional<std::string> settings = std::nullopt) {
    if (settings) {
      kavo_test::write_file(*settings_json_path(), *settings);
    }
    open_window();
  }
  // Opens the window on Notifications, after storing `settings` when given.
  void open(std::optional<std::string> settings = std::nullopt) {
    start(std::move(settings));
    show_pane();
  }
  // Opens the window on Notifications, whose pane reads the time from `now`.
  void open_at(std::string settings, std::int64_t at) {
    // Set before the window opens, because the pane may read its clock while it is being built.
    now = at;
    kavo_test::write_file(*settings_json_path(), settings);
    open_window(settings_launch_description(
        replacing_pane(SettingsSection::notifications, [this](SettingsSection, const PaneCells&) {
          // The clock captures the fixture and not a copied number, so a test moves the pane's
          // time by assigning `now` while the window is open.
          return kavo_ui::boxed(NotificationsPane([this] { return now; }));
        })));
    show_pane();
  }
  void show_pane() {
    app().select_section(SettingsSection::notifications);
    // The pane is looked up after the pump, once the selected section has been built. The pointer
    // belongs to the window's tree, so it must not be used after driver.reset().
    driver->pump();
    pane = find_widget<NotificationsPane>(driver->root());
    ASSERT_NE(pane, nullptr);
  }

  kavo_ui::Dropdown& dropdown(std::string_view id) {
    auto* found = find_widget<kavo_ui::Dropdown>(driver->root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  // What the dropdown displays, as opposed to text_at, which reads the published key. The two can
  // be checked against each other.
  std::string shown(std::string_view id) { return kavo_test::shown_choice(dropdown(id)); }
  std::vector<std::string> texts() { return kavo_test::page_texts(*find_widget<NotificationsPane>(driver->root())); }
  // The delivery badge's text.
  std::string delivery() {
    // Takes the first badge found in the window and gives an empty string when there is none, so a
    // missing badge fails the comparison instead of crashing.
    auto* badge = find_widget<kavo_ui::Badge>(driver->root());
    return badge != nullptr ? badge->text() : "";
  }
  std::optional<std::string> text_at(std::string_view key) {
    return read_state_text(driver->document(), kavo_ui::ObjId::root(), key);
  }
  ordered_json stored_focus() {
    // Reads the file afresh on every call, so it shows what has been saved by now. A missing key
    // makes at() throw, which fails the test.
    return ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("notifications").at("focus");
  }
  void choose(std::string_view id, std::string_view option) {
    auto& d = dropdown(id);
    // The dropdown chooses by position, so the label is first turned into its index. An unknown
    // label stops here instead of choosing past the end.
    auto at = std::find(d.options().begin(), d.options().end(), option);
    ASSERT_NE(at, d.options().end()) << option;
    d.choose(static_cast<std::size_t>(at - d.options().begin()));
    // The frame and the pump let the pane take the choice up and save it before the caller reads
    // the page or the file.
    driver->run_frame();
    driver->pump();
  }

  ordered_json per_app() {
    return ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("notifications").at("per_app");
  }
  void flip(std::string_view id) {
    auto* toggle = find_widget<kavo_ui::Toggle>(driver->root(), id);
    ASSERT_NE(toggle, nullptr) << id;
    // Inverts whatever the switch shows now, including a value that only follows the global
    // switch. A test therefore has to know the state it starts from.
    toggle->flip();
    driver->run_frame();
    driver->pump();
  }
  // A registry of two graphical applications and nothing else.
  void install_two_apps() {
    // Starts from the default device and replaces just the packages, so audio and the rest stay as
    // the simulator has them. Call it before opening the window.
    sim::Json device = sim::default_document();
    device["launcher"]["packages"] = sim::Json::array({
        {{"package_id", "pkg.editor"},
         {"manifest_location", "/pkg/editor"},
         {"manifest", {{"app_id", "desk.editor"}, {"display_name", "Editor"}, {"entrypoint", {{"gui_bin", "/e"}}}}}},
        {{"package_id", "pkg.mail"},
         {"manifest_location", "/pkg/mail"},
         {"manifest", {{"app_id", "desk.mail"}, {"display_name", "Mail"}, {"entrypoint", {{"gui_bin", "/m"}}}}}},
    });
    kavo_test::write_device(sandbox, device.dump());
  }

  kavo_test::XdgSandbox sandbox;
  NotificationsPane* pane = nullptr;
  // Seconds, as the stored mutes are: one hour adds 3600. Read by the pane only in windows opened
  // with open_at.
  std::int64_t now = 0;
};

TEST_F(NotificationsWindow, WithoutSettingsItPublishesTheDefaultsShowsEveryCardAndWritesNothing) {
  sim::Json device = sim::default_document();
  // With no packages the page has to show the sentence that stands in for the application cards,
  // which is one of the titles looked for below.
  device["launcher"]["packages"] = sim::Json::array();
  kavo_test::write_device(sandbox, device.dump());
  open();
  const auto& document = driver->document();
  const auto root = kavo_ui::ObjId::root();
  const std::vector<std::pair<std::string, bool>> switches = {
      {"notifications.do_not_disturb", false},
      {"notifications.show_banners", true},
      {"notifications.show_previews", true},
      {"notifications.play_sounds", true},
      {"notifications.show_on_lock_screen", false},
      {"notifications.show_badges", true},
      {"notifications.focus.enabled", false},
  };
  for (const auto& [key, on] : switches) {
    EXPECT_EQ(read_state_bool(document, root, key), on) << key;
    // Each setting is published twice, as the value that holds and as its control's edit copy.
    // They must start equal, or the pane would take the difference for a change someone made.
    EXPECT_EQ(read_state_bool(document, root, edit_control_id(key)), on) << key;
  }
  const std::vector<std::pair<std::string, std::string>> choices = {{"notifications.focus.start", "22:00"},
                                                                    {"notifications.focus.end", "07:00"},
                                                                    {"notifications.focus.days", "Every day"}};
  for (const auto& [key, label] : choices) {
    EXPECT_EQ(text_at(key), label) << key;
    EXPECT_EQ(text_at(edit_control_id(key)), label) << key;
    EXPECT_EQ(shown(key), label) << key;
  }
  // Several frames, so that a write put off past the first one would still be caught.
  for (int frame = 0; frame < 5; ++frame) {
    driver->run_frame();
  }
  EXPECT_FALSE(std::filesystem::exists(*settings_json_path()));

  const auto page = texts();
  std::vector<std::string> order;
  for (const char* title : {"Do Not Disturb",
                            "Focus schedule",
                            "Banners",
                            "Lock screen & shell integration",
                            "Available through the PipeWire session route",
                            "Applications",
                            "Per-application controls appear after a packaged application is installed.",
                            "How this applies",
                            "Priority contacts",
                            "Favourites in Contacts"}) {
    auto at = std::find(page.begin(), page.end(), title);
    EXPECT_NE(at, page.end()) << title;
    order.push_back(title);
  }
  // The cards come in their order: each title after the one before it.
  auto from = page.begin();
  for (const auto& title : order) {
    // The search resumes from the previous title instead of the top, so a card that comes too
    // early is not found. After a miss `from` stays at the end and the later titles fail as well.
    from = std::find(from, page.end(), title);
    EXPECT_NE(from, page.end()) << title << " is out of order";
  }
}

// 1260 is 21:00, halfway between the entries 20:00 and 22:00, and the earlier one is shown. 2000
// is past the day's last minute, 1439, and shows 23:00. The bits 5 are 1 + 4, which is no named
// day set, so "Every day" is shown.
TEST_F(NotificationsWindow, StoredScheduleValuesShowTheNearestLabels) {
  open(R"({"version":1,"notifications":{"focus":{"start_minute":1260,"end_minute":2000,"weekdays":5}}})");
  EXPECT_EQ(shown("notifications.focus.start"), "20:00");
  EXPECT_EQ(shown("notifications.focus.end"), "23:00");
  EXPECT_EQ(shown("notifications.focus.days"), "Every day");
  const std::string before = kavo_test::read_file(*settings_json_path());
  for (int frame = 0; frame < 5; ++frame) {
    driver->run_frame();
  }
  EXPECT_EQ(kavo_test::read_file(*settings_json_path()), before) << "showing a value stores nothing";
}

TEST_F(NotificationsWindow, ChoosingADaySetStoresItsBits) {
  open(R"({"version":1,"notifications":{"do_not_disturb":true,"focus":{"start_minute":1260}}})");
  choose("notifications.focus.days", "Weekends");
  // 96 is 32 + 64, bits 5 and 6, the last two days of a week whose first day is bit 0.
  EXPECT_EQ(stored_focus().at("weekdays"), 96);
  // The dropdown shows 20:00 for this value. Writing every shown label back would have turned 1260
  // into 1200.
  EXPECT_EQ(stored_focus().at("start_minute"), 1260) << "an unchanged minute between entries stays";
  choose("notifications.focus.start", "06:00");
  // 6 × 60 minutes. Choosing an entry replaces the in-between value, and the day set chosen before
  // it stays.
  EXPECT_EQ(stored_focus().at("start_minute"), 360);
  EXPECT_EQ(shown("notifications.focus.days"), "Weekends");
  EXPECT_EQ(shown("notifications.focus.start"), "06:00");
}

TEST_F(NotificationsWindow, ADayLabelOutsideTheTableChangesNothingAndDoesNotLockTheDropdown) {
  // A value other than the default, so a record rewritten from defaults would show up in the file
  // and in the delivery badge.
  open(R"({"version":1,"notifications":{"show_banners":false}})");
  const std::string before = kavo_test::read_file(*settings_json_path());
  // Put into the document directly, since the dropdown has no such option to choose.
  ASSERT_TRUE(
      driver->document().put(kavo_ui::ObjId::root(), "notifications.focus.days", kavo_ui::ScalarValue("Fortnightly")));
  for (int frame = 0; frame < 10; ++frame) {
    driver->run_frame();
  }
  EXPECT_EQ(kavo_test::read_file(*settings_json_path()), before);
  // Both the value and its edit copy have to go back. If the edit copy kept the unknown label, the
  // two would go on disagreeing.
  EXPECT_EQ(text_at("notifications.focus.days"), "Every day");
  EXPECT_EQ(text_at("notifications.focus.days.edit"), "Every day");
  EXPECT_EQ(delivery(), "Banners off");

  // A real choice afterwards still goes through, so the refused label has not left a change
  // pending.
  choose("notifications.focus.days", "Weekends");
  EXPECT_EQ(stored_focus().at("weekdays"), 96);
}

TEST_F(NotificationsWindow, TheSoundTextFollowsTheDevice) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"sound_theme", "Available through the session sound theme"},
      {std::nullopt, "Available through the PipeWire session route"},
      {"unavailable", "Unavailable: install libcanberra or PipeWire sound tools"},
  };
  for (const auto& [backend, text] : cases) {
    sim::Json device = sim::default_document();
    // Without a value the default device's own backend stays, and that is the one the PipeWire
    // text belongs to.
    if (backend) {
      device["audio"]["sound_backend"] = *backend;
    }
    kavo_test::write_device(sandbox, device.dump());
    open();
    EXPECT_TRUE(kavo_test::shows(texts(), text)) << text;
    // Closes this window before the next round writes another device file and opens a new one.
    driver.reset();
  }
}

// An application without a switch of its own shows the global one: opening
// the page stores nothing, a flipped application switch is stored as that
// application's own, and the others follow the global switch.
TEST_F(NotificationsWindow, OpeningStoresNothingAndAnApplicationFollowsTheGlobalSwitchUntilItHasItsOwn) {
  install_two_apps();
  open();
  const auto root = kavo_ui::ObjId::root();
  // Reads the value the application's switch shows, whether it is its own or the global one, under
  // keys such as notifications.app.desk.editor.banners.
  const auto app_switch = [&](const char* app, const char* field) {
    return read_state_bool(driver->document(), root, std::string("notifications.app.") + app + "." + field);
  };
  // The application's own banner choice as stored; none while it follows.
  const auto own_banners = [&](const char* app) -> std::optional<bool> {
    const auto rules = per_app();
    // An application follows the global switch in three stored forms: no entry, an entry without
    // the field, or a null field. All three count as no choice of its own.
    if (!rules.contains(app) || !rules.at(app).contains("banners") || rules.at(app).at("banners").is_null()) {
      return std::nullopt;
    }
    return rules.at(app).at("banners").get<bool>();
  };
  for (int frame = 0; frame < 5; ++frame) {
    driver->run_frame();
  }
  EXPECT_FALSE(std::filesystem::exists(*settings_json_path())) << "opening the page stores nothing";
  for (const char* app : {"desk.editor", "desk.mail"}) {
    for (const char* field : {"banners", "previews", "sounds", "badges"}) {
      EXPECT_EQ(app_switch(app, field), true) << app << " " << field;
    }
    EXPECT_EQ(app_switch(app, "priority"), false);
    EXPECT_EQ(text_at(std::string("notifications.app.") + app + ".mute"), "Not muted");
  }
  const auto page = texts();
  // Position on the page, for comparing order; a text that is not there counts as after everything
  // else.
  const auto at = [&page](std::string_view text) { return std::find(page.begin(), page.end(), text) - page.begin(); };
  EXPECT_TRUE(kavo_test::shows(page, "Verified application"));
  EXPECT_LT(at("How this applies"), at("Editor"));
  EXPECT_LT(at("Editor"), at("Mail"));
  // The contacts card's source row: "Priority contacts" is also an application's switch.
  EXPECT_LT(at("desk.mail"), at("Favourites in Contacts"));

  // Editor was showing the global "on", so the flip stores false as its own value. Mail's must
  // stay unset, although saving may write an entry for it too.
  flip("notifications.app.desk.editor.banners");
  EXPECT_EQ(own_banners("desk.editor"), false);
  EXPECT_EQ(own_banners("desk.mail"), std::nullopt) << "Mail keeps following the global switch";
  EXPECT_TRUE(kavo_test::shows(texts(), "Notifications go to history without a banner."));

  // The toggle's id is notifications.banners, while the stored field is show_banners.
  flip("notifications.banners");
  EXPECT_EQ(ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("notifications").at("show_banners"),
            false);
  driver->pump();
  EXPECT_EQ(app_switch("desk.mail", "banners"), false) << "Mail shows the global switch";
  EXPECT_EQ(own_banners("desk.mail"), std::nullopt) << "which is no choice of its own";
  EXPECT_EQ(own_banners("desk.editor"), false);

  // Editor goes to its own "on" while the global switch is off, which proves that the stored value
  // wins over the global one.
  flip("notifications.app.desk.editor.banners");
  EXPECT_EQ(own_banners("desk.editor"), true) << "Editor's own choice outlasts the global one";
  // With the global switch on again both applications read true, but for different reasons: Editor
  // by its own value, Mail by following.
  flip("notifications.banners");
  driver->pump();
  EXPECT_EQ(app_switch("desk.mail", "banners"), true);
  EXPECT_EQ(app_switch("desk.editor", "banners"), true);
  EXPECT_EQ(own_banners("desk.mail"), std::nullopt);
}

// With settings.json unwritable, opening the page tries no write and says
// nothing; a change is tried once, and its failure shown, however many
// frames follow; an agent's request whose value already holds ends as done.
TEST_F(NotificationsWindow, AnUnwritableStoreIsTriedOncePerChangeAndNotOnOpening) {
  install_two_apps();
  // A folder where settings.json belongs: no one can write over it.
  std::filesystem::create_directories(*settings_json_path());
  // Created before the window, so a warning logged while opening would be counted.
  logging::Capture capture;
  open();
  auto& road = kavo_test::install_action_road(*driver);
  // 40 frames of 250 ms are ten seconds of the driver's time, enough for a delayed or repeated
  // write to show itself.
  for (int frame = 0; frame < 40; ++frame) {
    driver->advance(std::chrono::milliseconds(250));
    driver->run_frame();
  }
  const auto warnings = [&] { return capture.with_message("failed to persist notification prefs").size(); };
  EXPECT_EQ(warnings(), 0U);
  EXPECT_EQ(pane->shown_status(), std::nullopt);
  EXPECT_EQ(read_state_bool(driver->document(), kavo_ui::ObjId::root(), "notifications.app.desk.editor.banners"), true);

  // Editor already shows "Not muted", so the request needs no write and can complete even though
  // the file cannot be written.
  const auto unchanged =
      kavo_test::invoke_on_road(*driver,
                                road,
                                "settings.notification-app:desk.editor",
                                "mute",
                                kavo_actions::ActionArgs{ordered_json::parse(R"({"choice":"Not muted"})")});
  ASSERT_TRUE(unchanged) << unchanged.error();
  EXPECT_EQ(unchanged->kind, kavo_ui::RoadOutcome::Kind::completed) << unchanged->message;
  EXPECT_EQ(warnings(), 0U);

  const auto changed = kavo_test::invoke_on_road(*driver, road, "settings.section:notifications", "dnd");
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(changed->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_TRUE(changed->message.starts_with(setting_not_saved_prefix)) << changed->message;
  for (int frame = 0; frame < 40; ++frame) {
    driver->advance(std::chrono::milliseconds(250));
    driver->run_frame();
  }
  // Still one warning after ten more seconds: the failed change was not tried again on later
  // frames.
  EXPECT_EQ(warnings(), 1U);
  ASSERT_TRUE(pane->shown_status());
  EXPECT_TRUE(pane->shown_status()->starts_with(setting_not_saved_prefix)) << *pane->shown_status();
  // The switch goes back to what is really stored, so the page does not claim a change that was
  // lost.
  EXPECT_EQ(read_state_bool(driver->document(), kavo_ui::ObjId::root(), "notifications.do_not_disturb"), false);
}

// The list is read from the folders the test gives, never from the host's:
// a shown and a hidden desktop entry in the system folder, one in the
// person's own folder, the launcher's two packages and one stored rule, and
// nothing else, on the page and in the published tree.
TEST_F(NotificationsWindow, ListsExactlyTheFixturesDesktopEntriesTheLaunchersPackagesAndTheStoredRules) {
  install_two_apps();
  // Writes a minimal desktop entry into the given folder's applications directory; the file name
  // without .desktop is the id the page is expected to use.
  const auto desktop_entry = [](const std::filesystem::path& folder, const std::string& id, const std::string& name) {
    kavo_test::write_file(folder / "applications" / (id + ".desktop"),
                          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n");
  };
  desktop_entry(sandbox.data_dirs, "org.fixture.Viewer", "Fixture Viewer");
  // NoDisplay=true marks an entry that menus must leave out, so this one must appear neither as a
  // card nor as a node.
  kavo_test::write_file(sandbox.data_dirs / "applications" / "org.fixture.Hidden.desktop",
                        "[Desktop Entry]\nType=Application\nName=Fixture Hidden\nNoDisplay=true\n");
  desktop_entry(sandbox.data, "org.fixture.Notes", "Fixture Notes");
  open(R"({"version":1,"notifications":{"per_app":{"org.stored.Rule":{"banners":false}}}})");

  // Ordered by the name shown and not by the id, which is why desk.mail comes after both
  // org.fixture entries. The stored rule has no installed application, so its id serves as its
  // name.
  const std::vector<std::string> expected = {
      "desk.editor", "org.fixture.Notes", "org.fixture.Viewer", "desk.mail", "org.stored.Rule"};
  std::vector<std::string> cards;
  for (const auto* mute : kavo_test::find_all<kavo_ui::Dropdown>(*pane)) {
    // Kept as a string of its own because `id` is a view into it; a view of the temporary from
    // value_or would dangle.
    const std::string whole = mute->id().value_or("");
    std::string_view id = whole;
    // Every application card has one mute dropdown, so their ids give the cards in page order:
    // notifications.app.desk.editor.mute becomes desk.editor.
    if (id.starts_with("notifications.app.") && id.ends_with(".mute")) {
      id.remove_prefix(std::string_view("notifications.app.").size());
      id.remove_suffix(std::string_view(".mute").size());
      cards.emplace_back(id);
    }
  }
  EXPECT_EQ(cards, expected) << "Editor, Fixture Notes, Fixture Viewer, Mail, then the rule named by its id";
  const auto titles = kavo_test::card_titles(*pane);
  for (const char* name : {"Editor", "Fixture Notes", "Fixture Viewer", "Mail", "org.stored.Rule"}) {
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), name) != titles.end()) << name;
  }

  auto roots = driver->root().resources(driver->document());
  // Must be an ASSERT, since front() below needs a root to exist.
  ASSERT_EQ(roots.size(), 1U);
  std::vector<std::string> nodes;
  for (const auto& section : roots.front().children) {
    for (const auto& child : section.children) {
      if (child.id.starts_with("settings.notification-app:")) {
        nodes.push_back(child.id.substr(std::string_view("settings.notification-app:").size()));
      }
    }
  }
  // The published tree has to list the same applications in the same order as the page, with
  // nothing extra for an agent to find.
  EXPECT_EQ(nodes, expected);
}

TEST_F(NotificationsWindow, AMuteIsStoredFromThePanesClockAndTimePassingNeverAppliesItAgain) {
  install_two_apps();
  constexpr std::int64_t start = 1'800'000'000;
  open_at(R"({"version":1})", start);
  const std::string key = "notifications.app.desk.editor.mute";
  choose(key, "For 1 hour");
  EXPECT_EQ(per_app().at("desk.editor").at("muted_until"), start + 3600);

  // The mute has just run out, so its label no longer matches the choice that was made. The pane
  // must not take that for a new choice.
  now = start + 3600;
  for (int frame = 0; frame < 5; ++frame) {
    driver->run_frame();
  }
  now = start + 7200;
  for (int frame = 0; frame < 5; ++frame) {
    driver->run_frame();
  }
  // Applying "For 1 hour" again at a later time would have moved the end to start + 7200 or
  // beyond.
  EXPECT_EQ(per_app().at("desk.editor").at("muted_until"), start + 3600);

  choose(key, "Not muted");
  EXPECT_TRUE(per_app().at("desk.editor").at("muted_until").is_null());

  // Ten seconds before the largest value, 24 hours more would overflow. The sum is held at the
  // maximum instead of wrapping to a time in the past.
  now = std::numeric_limits<std::int64_t>::max() - 10;
  choose(key, "For 24 hours");
  EXPECT_EQ(per_app().at("desk.editor").at("muted_until"), std::numeric_limits<std::int64_t>::max());
}

TEST_F(NotificationsWindow, AStoredMuteShowsTheShortestDurationThatCoversTheTimeLeft) {
  install_two_apps();
  constexpr std::int64_t at = 1'800'000'000;
  // Each limit is tested on both sides. 28,800 seconds is exactly 8 hours and still fits that
  // label, while one second more needs 24 hours. With 0 left the mute has ended.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {28'801, "For 24 hours"},
      {28'800, "For 8 hours"},
      {3'601, "For 8 hours"},
      {3'600, "For 1 hour"},
      {1, "For 1 hour"},
      {0, "Not muted"},
  };
  for (const auto& [left, label] : cases) {
    // The end time is spliced into the JSON text, so the four closing braces match the editor
    // entry, per_app, notifications and the root.
    open_at(R"({"version":1,"notifications":{"per_app":{"desk.editor":{"muted_until":)" + std::to_string(at + left) +
                "}}}}",
            at);
    EXPECT_EQ(shown("notifications.app.desk.editor.mute"), label) << left;
    EXPECT_EQ(per_app().at("desk.editor").at("muted_until"), at + left) << "showing a mute keeps it";
    driver.reset();
  }
}

// An agent's invocations travel the road the agent bridge serves.
TEST_F(NotificationsWindow, AnAgentsSwitchAndDaysWhileNetworkShowsReachThePageAndTheFile) {
  // Uses start and not open, because the point is that the request arrives while another section
  // is showing.
  start();
  auto& road = kavo_test::install_action_road(*driver);
  driver->pump();
  ASSERT_EQ(app().current_section(), SettingsSection::network);
  auto invoke = [&](std::string_view action, const char* args) {
    auto outcome = kavo_test::invoke_on_road(
        *driver, road, "settings.section:notifications", action, kavo_actions::ActionArgs{ordered_json::parse(args)});
    EXPECT_TRUE(outcome) << action;
    // An invocation that could not be made reports not_handled, so it cannot pass for completed in
    // the checks below.
    return outcome ? outcome->kind : kavo_ui::RoadOutcome::Kind::not_handled;
  };

  // With no arguments the action flips the switch, here from the default off to on, and it also
  // brings the Notifications section up.
  EXPECT_EQ(invoke("dnd", "{}"), kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(app().current_section(), SettingsSection::notifications);
  const auto stored = ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("notifications");
  EXPECT_EQ(stored.at("do_not_disturb"), true);
  // The edit copy has to follow the agent's change; left at false, it would read as a person
  // switching the setting off again.
  EXPECT_EQ(read_state_bool(driver->document(), kavo_ui::ObjId::root(), "notifications.do_not_disturb.edit"), true);
  auto* dnd = find_widget<kavo_ui::Toggle>(driver->root(), "notifications.dnd");
  ASSERT_NE(dnd, nullptr);
  EXPECT_TRUE(dnd->is_on());
  EXPECT_EQ(delivery(), "Silenced");

  EXPECT_EQ(invoke("focus-days", R"({"choice":"Weekends"})"), kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(stored_focus().at("weekdays"), 96);
  EXPECT_EQ(shown("notifications.focus.days"), "Weekends");
  // Optional: with the variable set, its value is the path the page's picture is written to.
  // Otherwise the step is skipped.
  if (const char* shot = std::getenv("KAVO_NOTIFICATIONS_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

TEST_F(NotificationsWindow, AnAgentsMuteAndSwitchOnAnApplicationNodeReachItsCardAndTheFile) {
  install_two_apps();
  constexpr std::int64_t at = 1'800'000'000;
  open_at(R"({"version":1})", at);
  auto& road = kavo_test::install_action_road(*driver);
  auto invoke = [&](std::string_view action, const char* args) {
    auto outcome = kavo_test::invoke_on_road(*driver,
                                             road,
                                             "settings.notification-app:desk.editor",
                                             action,
                                             kavo_actions::ActionArgs{ordered_json::parse(args)});
    EXPECT_TRUE(outcome) << action;
    return outcome ? outcome->kind : kavo_ui::RoadOutcome::Kind::not_handled;
  };

  EXPECT_EQ(invoke("mute", R"({"choice":"For 8 hours"})"), kavo_ui::RoadOutcome::Kind::completed);
  // 8 × 3600 seconds from the pane's clock, which open_at fixed, so the end time can be checked
  // exactly.
  EXPECT_EQ(per_app().at("desk.editor").at("muted_until"), at + 28'800);
  EXPECT_EQ(shown("notifications.app.desk.editor.mute"), "For 8 hours");
  // Mail has an entry in the saved record as well, and a mute meant for Editor must leave its
  // field null.
  EXPECT_TRUE(per_app().at("desk.mail").at("muted_until").is_null());

  // Editor was following the global "on", so the flip gives it an "off" of its own, as a person's
  // press on the card would.
  EXPECT_EQ(invoke("banners", "{}"), kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(per_app().at("desk.editor").at("banners"), false);
  auto* banners = find_widget<kavo_ui::Toggle>(driver->root(), "notifications.app.desk.editor.banners");
  ASSERT_NE(banners, nullptr);
  EXPECT_FALSE(banners->is_on());
  EXPECT_TRUE(kavo_test::shows(texts(), "Notifications go to history without a banner."));
}

} // namespace
} // namespace settings::panes
