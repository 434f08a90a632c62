// The Apps & Files page in the window of a fixture device: an agent's choice
// through the action road, and the button that opens the workspace's app
// rules, pressed by a click and by its published action; and, on the default
// device, a choice whose save fails, said under the list the person used.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/default_apps/default_apps_pane.hpp"

#include <desktop_policy/defaults.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/drawn_text.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::testing::Driver;
using sim::Json;

// Midpoint of each axis, so a rectangle from 10 to 30 gives 20. The pointer tests aim every click
// and scroll here, which makes them depend on the laid-out geometry and not just on the widget
// being there.
kavo_ui::Point centre(const kavo_ui::Rect& rect) {
  return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

// The extensions are an array written without dots: "pdf" here becomes the kind "ext:pdf" that the
// tests look up. The two unused lists are given as Json::array() because empty braces would not
// make an array.
Json package_of(const std::string& id, const std::string& name, Json extensions) {
  return {{"package_id", id},
          {"manifest_location", "/pkg/" + id},
          {"manifest",
           {{"kind", "app"},
            {"app_id", id},
            {"display_name", name},
            {"entrypoint", {{"gui_bin", "/usr/bin/" + id}}},
            {"file_extensions", std::move(extensions)},
            {"mime_types", Json::array()},
            {"url_schemes", Json::array()}}}};
}

class DefaultAppsPage : public kavo_test::SectionWindow {
protected:
  // The device must be written before the window opens, so that the window starts on these
  // packages. Its "defaults" object is empty, which leaves the choice for each kind to be resolved
  // from the installed applications.
  void SetUp() override {
    // Both applications declare "pdf", so that list has two options to choose between, while "png"
    // belongs to Viewer alone.
    const Json packages = Json::array(
        {package_of("so.kavo.reader", "Reader", {"pdf"}), package_of("so.kavo.viewer", "Viewer", {"pdf", "png"})});
    kavo_test::write_device(
        sandbox, Json{{"launcher", {{"packages", packages}}}, {"default_apps", {{"defaults", Json::object()}}}}.dump());
    open_window();
  }

  // Loads the defaults from disk on each call, so it tells what was really stored and not what the
  // page holds in memory. It is empty when no personal choice was made, even if the page shows a
  // resolved application.
  std::optional<std::string> stored_pdf() const {
    return desktop_policy::defaults::PersonalDefaults::load().choice(
        desktop_policy::defaults::ResourceKind::from_key("ext:pdf").value());
  }
  // A missing list gives an empty string, so a comparison fails with a readable message instead of
  // following a null pointer.
  std::string shown_pdf() {
    auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), "personal-default.ext:pdf");
    return dropdown == nullptr ? "" : kavo_test::shown_choice(*dropdown);
  }
  // Reads the device file anew each time, because the intents are recorded there and grow while a
  // test runs.
  Json intents() const {
    return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["tools"]["intents"];
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(DefaultAppsPage, AnAgentsChoiceIsStoredAndShown) {
  auto& road = kavo_test::install_action_road(*driver);
  driver->pump();
  // The choice is passed as the label a person would see, name and id together; what gets stored
  // is the bare id, "so.kavo.viewer".
  auto outcome =
      kavo_test::invoke_on_road(*driver,
                                road,
                                "settings.default-app:ext:pdf",
                                "set-handler",
                                kavo_actions::ActionArgs{Json::parse(R"({"choice": "Viewer — so.kavo.viewer"})")});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::completed);
  // The test never selects a section itself, so arriving here shows that the action brought its
  // own page forward.
  EXPECT_EQ(app().current_section(), SettingsSection::default_apps);
  driver->pump();
  EXPECT_EQ(stored_pdf(), "so.kavo.viewer");
  EXPECT_EQ(shown_pdf(), "Viewer — so.kavo.viewer");
}

TEST_F(DefaultAppsPage, OpeningShowsTheResolvedChoiceAndBothApplicationsAndStoresNothing) {
  app().select_section(SettingsSection::default_apps);
  driver->pump();
  EXPECT_EQ(stored_pdf(), std::nullopt);
  // Checking for the file as well as the choice rules out a save that wrote a document with no
  // choices in it.
  EXPECT_FALSE(std::filesystem::exists(*desktop_policy::defaults::PersonalDefaults::default_path()));
  auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), "personal-default.ext:pdf");
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->options(), (std::vector<std::string>{"Reader — so.kavo.reader", "Viewer — so.kavo.viewer"}));
  // With no stored choice and no device default the first handler resolves, and Reader comes
  // before Viewer in the list.
  EXPECT_EQ(shown_pdf(), "Reader — so.kavo.reader");
}

TEST_F(DefaultAppsPage, TheWorkspaceRulesOpenByAClickAndByTheControlsAction) {
  auto& road = kavo_test::install_action_road(*driver);
  app().select_section(SettingsSection::default_apps);
  driver->pump();
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "open-workspace-app-defaults");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->label(), "Open current workspace app rules");
  // The click needs the frame pumped above: before it the button has no position on this page to
  // aim at.
  driver->click(centre(button->get_rect()));
  driver->pump();
  const Json rules = {{"kind", 3}, {"argument", 3}, {"connection", nullptr}};
  // Comparing the whole array checks the count too: one click leaves exactly one intent.
  EXPECT_EQ(intents(), Json::array({rules}));

  auto outcome = kavo_test::invoke_on_road(*driver, road, "kavo.control:open-workspace-app-defaults", "invoke");
  ASSERT_TRUE(outcome) << outcome.error();
  // The published action adds a second, identical intent, so both ways in lead to the same request
  // and neither replaces the other's record.
  EXPECT_EQ(intents(), Json::array({rules, rules}));
}

// The default device's many kinds make a page far taller than the window.
class DefaultAppsFailure : public kavo_test::SectionWindow {
protected:
  kavo_ui::Widget& content() { return *app().shell()->content(); }
  // Dereferences the search result, so it may be called only once a page with a scrollable is
  // open.
  kavo_ui::Scrollable& page_view() { return *kavo_test::find_widget<kavo_ui::Scrollable>(content()); }
  // Searches again on every call and gives null while the list is not there, which lets a test
  // wait for it to appear.
  kavo_ui::Dropdown* list(std::string_view id) { return kavo_test::find_widget<kavo_ui::Dropdown>(content(), id); }

  // Every list in view, by id, with where it stands.
  std::map<std::string, kavo_ui::Rect> lists_in_view() {
    std::map<std::string, kavo_ui::Rect> shown;
    const auto view = page_view().get_rect();
    for (auto* dropdown : kavo_test::find_all<kavo_ui::Dropdown>(content())) {
      const auto at = dropdown->get_rect();
      // Any overlap counts. In a view from 100 to 700, a list from 680 to 720 is in view, while
      // one starting at exactly 700 is not. Lists without an id are left out because the map has
      // no key for them.
      if (at.y1 > view.y0 && at.y0 < view.y1 && dropdown->id()) {
        shown.emplace(*dropdown->id(), at);
      }
    }
    return shown;
  }
  // Each list's shown text is drawn as an enabled list's choice.
  void expect_lists_drawn_enabled() {
    // The same theme both draws the text and supplies the expected colour; with two different ones
    // the comparison below would mean nothing.
    const auto theme = kavo_ui::Theme::dark();
    for (auto* dropdown : kavo_test::find_all<kavo_ui::Dropdown>(content())) {
      const auto drawn = kavo_test::drawn_texts(*dropdown, theme);
      // Must stop here when nothing was drawn, since front() on an empty vector is undefined.
      ASSERT_FALSE(drawn.empty());
      EXPECT_TRUE(dropdown->selected()) << dropdown->id().value_or("") << " shows a placeholder";
      EXPECT_EQ(drawn.front().color, theme.colors.text_primary) << dropdown->id().value_or("") << " is drawn greyed";
    }
  }

  // Opens the page, makes a choice that cannot be saved and checks the line
  // and the lists.
  void say_why_and_move_nothing();

  kavo_test::XdgSandbox sandbox;
};

// The line quotes the file's path: in a folder as deep as a person's home
// may be, it is longer than the row is wide, and still moves nothing.
TEST_F(DefaultAppsFailure, AChoiceThatCannotBeSavedSaysWhyUnderItsListAndMovesNothing) {
  for (const auto& deeper : {std::string(), std::string(90, 'h')}) {
    SCOPED_TRACE(deeper.empty() ? "the sandbox's folder" : "a folder 90 characters deeper");
    // Set before the pane's file path is asked for, so the blocked folder and the page agree on
    // one location. It lives for one turn of the loop.
    kavo_test::ScopedEnv config("XDG_CONFIG_HOME", (sandbox.config / deeper).string());
    // An ASSERT inside the helper only returns from the helper. This wrapper ends the test as
    // well, so the second folder is not tried on top of a failure.
    ASSERT_NO_FATAL_FAILURE(say_why_and_move_nothing());
    // Closes the window while the changed environment still holds; the next turn opens its own.
    driver.reset();
  }
}

void DefaultAppsFailure::say_why_and_move_nothing() {
  // A folder where default-apps.json belongs: no one can write over it.
  std::filesystem::create_directories(*desktop_policy::defaults::PersonalDefaults::default_path());
  open_section(SettingsSection::default_apps, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 800, 1.0}));
  // The lists may come some frames after the section opens, so wait for the one used below before
  // touching it.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return list("personal-default.ext:png") != nullptr; }));
  expect_lists_drawn_enabled();

  // Down the page to the list, as a person would.
  for (int turn = 0; turn < 80; ++turn) {
    const auto view = page_view().get_rect();
    // Stops once the list's top is above the middle of the view, at 400 in a view from 0 to 800.
    // That leaves room beneath it for the failure line, which must be seen without scrolling.
    if (list("personal-default.ext:png")->get_rect().y0 < view.y0 + view.height() / 2) {
      break;
    }
    driver->scroll(centre(view), 0, 60);
  }
  auto* png = list("personal-default.ext:png");
  // Taken after the scrolling and before the first click, so that any later difference comes from
  // the choice and its failure.
  const auto before = lists_in_view();
  ASSERT_TRUE(before.contains("personal-default.ext:png"));
  const std::string shown = kavo_test::shown_choice(*png);
  driver->click(centre(png->get_rect()));
  ASSERT_TRUE(png->is_open());
  // Takes the first option that is not the shown one, since picking the shown one would change
  // nothing. With options A and B and A shown, the index is 1.
  const auto other = std::ranges::find_if(png->options(), [&](const auto& option) { return option != shown; });
  ASSERT_NE(other, png->options().end());
  // The option has a place to click only while the list is open, hence the check before it.
  driver->click(centre(*png->option_rect(static_cast<std::size_t>(other - png->options().begin()))));

  const auto failure = [&]() -> const kavo_ui::Text* {
    for (auto* text : kavo_test::find_all<kavo_ui::Text>(content())) {
      if (text->text().starts_with("The setting could not be saved: ")) {
        return text;
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return failure() != nullptr; }));
  driver->pump();
  // Looked up again because the page may have been rebuilt with the failure line, which would
  // leave the earlier pointer dangling.
  png = list("personal-default.ext:png");
  const auto line = failure()->get_rect();
  const auto view = page_view().get_rect();
  EXPECT_TRUE(line.y0 >= view.y0 && line.y1 <= view.y1) << "the line is in view";
  EXPECT_GE(line.y0, png->get_rect().y1) << "under the list";
  // With the check above, the gap must be from 0 to just under 20: for a list ending at 400, the
  // line starts at 400 or later and before 420.
  EXPECT_LT(line.y0 - png->get_rect().y1, 20.0) << "right under it";
  EXPECT_EQ(kavo_test::shown_choice(*png), shown) << "the list shows the stored choice again";
  // Compares ids and exact rectangles, so a list that shifted, left the view or came into it fails
  // alike.
  EXPECT_EQ(lists_in_view(), before) << "no list moved";
  expect_lists_drawn_enabled();
}

} // namespace
} // namespace settings
