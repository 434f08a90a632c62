// The Appearance pane in the window: what it shows for a stored record, the
// handshake of its controls, the record it writes and the look it answers.

#include "panes/appearance/appearance_pane.hpp"
#include "panes/appearance/appearance_theme.hpp"
#include "panes/frame/save_failure.hpp"

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/drawn_text.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/app_shell.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::testing::Driver;
using nlohmann::ordered_json;

using kavo_test::find_widget;

// Runs the whole settings window on its Appearance section inside a sandboxed configuration. A
// test calls open first, which stores the record it is given before the window starts, and then
// acts through the widgets, the document or the clock. Results are read back from three places
// that have to agree: what the page shows, the settings file, and the theme and scale of the loop.
// The pane pointer belongs to the current widget tree, so a test that changes the UI scale has to
// find the pane again.
class AppearanceWindow : public kavo_test::SectionWindow {
protected:
  // Opens the window on Appearance, after storing `settings` when given.
  void open(std::optional<std::string> settings = std::nullopt) {
    // The record goes to disk before the window opens, so the pane meets it as stored state and
    // not as a later change.
    if (settings) {
      kavo_test::write_file(*settings_json_path(), *settings);
    }
    open_window();
    app().select_section(SettingsSection::appearance);
    driver->pump();
    // The search follows the pump, when the tree holds the section just selected.
    pane = find_widget<AppearancePane>(driver->root());
    // A fatal assertion inside a helper leaves only the helper; the body of the test still runs
    // on.
    ASSERT_NE(pane, nullptr);
  }

  // Each call searches the current tree, so after a rebuild it gives the new widget. A reference
  // kept from before a rebuild must not be used again.
  kavo_ui::Dropdown& dropdown(std::string_view id) {
    auto* found = find_widget<kavo_ui::Dropdown>(driver->root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  kavo_ui::Toggle& toggle(std::string_view id) {
    auto* found = find_widget<kavo_ui::Toggle>(driver->root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  // What a dropdown shows: the chosen option, else its placeholder.
  std::string shown(std::string_view id) {
    auto& d = dropdown(id);
    return d.selected().value_or(d.placeholder().value_or(""));
  }
  // The value text of an "Applied theme" row.
  std::string applied(std::string_view label) {
    // The texts come as one flat list, in which a row's value is the entry right after its label.
    const auto texts = kavo_test::page_texts(*pane);
    // The card's first row; the labels before it belong to the Theme card.
    auto at = std::find(texts.begin(), texts.end(), "Active theme");
    // The search goes on from the heading row and includes it, so asking for "Active theme"
    // matches at once and gives the text that follows.
    at = std::find(at, texts.end(), label);
    // A missing label, or one that ends the list, gives an empty string, so the caller's
    // comparison fails instead of reading past the end.
    return at != texts.end() && at + 1 != texts.end() ? *(at + 1) : "";
  }
  // Reads the file anew on each call. The ordered JSON type keeps the members in file order, which
  // the check of the member order depends on; a missing "appearance" member throws.
  ordered_json stored_appearance() {
    return ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("appearance");
  }
  // Picks an option by its text, without the mouse. The widget takes an index, so the text is
  // looked up first, and an option that is not listed stops the helper before anything is chosen.
  void choose(std::string_view id, std::string_view option) {
    auto& d = dropdown(id);
    auto at = std::find(d.options().begin(), d.options().end(), option);
    ASSERT_NE(at, d.options().end()) << option;
    d.choose(static_cast<std::size_t>(at - d.options().begin()));
    // As after the click that chose it: the dropdown records the choice in
    // this frame, the pane takes it in the next.
    driver->run_frame();
    driver->pump();
  }

  kavo_test::XdgSandbox sandbox;
  AppearancePane* pane = nullptr;
};

TEST_F(AppearanceWindow, WithoutSettingsItShowsTheDefaultsPublishesThemAndWritesNothing) {
  open();
  EXPECT_EQ(shown("appearance.theme"), "Dark");
  EXPECT_EQ(shown("appearance.ui_scale"), "100%");
  EXPECT_EQ(shown("appearance.text_size"), "Default");
  EXPECT_FALSE(toggle("appearance.high_contrast").is_on());
  EXPECT_FALSE(toggle("appearance.reduce_motion").is_on());

  // The defaults must reach the document as well as the widgets. They stand on the root object
  // under the same names that serve as widget ids.
  const auto& document = driver->document();
  EXPECT_EQ(settings::read_state_text(document, kavo_ui::ObjId::root(), "appearance.theme"), "Dark");
  EXPECT_EQ(settings::read_state_text(document, kavo_ui::ObjId::root(), "appearance.text_size"), "Default");
  EXPECT_EQ(settings::read_state_text(document, kavo_ui::ObjId::root(), "appearance.ui_scale"), "100%");
  EXPECT_EQ(settings::read_state_bool(document, kavo_ui::ObjId::root(), "appearance.high_contrast"), false);
  EXPECT_EQ(settings::read_state_bool(document, kavo_ui::ObjId::root(), "appearance.reduce_motion"), false);
  // The last of the five seeds.
  ASSERT_TRUE(pane->actions().last_action);
  EXPECT_EQ(pane->actions().last_action->payload,
            R"({"SetSetting":{"key":"appearance.reduce_motion","value":{"Bool":false}}})");
  // Publishing the defaults is not an edit: a settings file here would mean that merely opening
  // the page writes one.
  EXPECT_FALSE(std::filesystem::exists(*settings_json_path()));
  // The applied rows are worded differently from the controls: the motion toggle is a boolean,
  // while its row reads "Off".
  EXPECT_EQ(applied("Active theme"), "Dark");
  EXPECT_EQ(applied("UI scale"), "100%");
  EXPECT_EQ(applied("Reduced motion"), "Off");
  // With this variable set to a path, the run also leaves a picture of the page there; without it
  // the step is skipped.
  if (const char* shot = std::getenv("KAVO_APPEARANCE_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

// The stored numbers appear as entries of the lists: a ui_scale of 1.1 is "110%" and a text_scale
// of 1.15 is "Large".
TEST_F(AppearanceWindow, TheDropdownsDrawTheStoredValuesAsTheirChoice) {
  open(
      R"({"version":1,"appearance":{"theme":"Nord","high_contrast":false,"reduce_motion":false,"text_scale":1.15,"ui_scale":1.1}})");
  const kavo_ui::Color value_colour = driver->loop().theme().colors.text_primary;
  for (auto [id, value] : {std::pair{"appearance.theme", "Nord"},
                           std::pair{"appearance.ui_scale", "110%"},
                           std::pair{"appearance.text_size", "Large"}}) {
    EXPECT_EQ(dropdown(id).selected(), value) << id;
    // Checks what is painted and not just what is selected: exactly one text, in the primary text
    // colour.
    EXPECT_EQ(kavo_test::drawn_texts(dropdown(id), driver->loop().theme()),
              (std::vector<kavo_test::DrawnText>{{value, value_colour}}))
        << id;
  }
  // Still the payload of the last seed, so setting the dropdowns to the stored values was not
  // mistaken for a choice made by a person.
  EXPECT_EQ(pane->actions().last_action->payload,
            R"({"SetSetting":{"key":"appearance.reduce_motion","value":{"Bool":false}}})")
      << "showing the values dispatches nothing after the seeds";
}

// Both stored scales miss the lists. The 1.2 lies 0.10 above 110% and 0.05 below 125%, so 125%
// shows. The 1.075 lies halfway between Default at 1.0 and Large at 1.15, and Default shows.
TEST_F(AppearanceWindow, AScaleBetweenEntriesShowsTheNearestAndStaysStoredUntilAnEdit) {
  open(
      R"({"version":1,"appearance":{"theme":"Dark","high_contrast":false,"reduce_motion":false,"text_scale":1.075,"ui_scale":1.2}})");
  EXPECT_EQ(shown("appearance.ui_scale"), "125%");
  EXPECT_EQ(shown("appearance.text_size"), "Default");
  // Five seconds of frames give a mistaken write time to happen. The nearest entry is for display
  // only, so the file has to keep 1.2.
  driver->advance(std::chrono::seconds(5));
  EXPECT_EQ(stored_appearance().at("ui_scale"), 1.2);

  kavo_ui::Toggle& motion = toggle("appearance.reduce_motion");
  // A click in the middle of the toggle goes through the window's own event path.
  driver->click(kavo_ui::Point{(motion.get_rect().x0 + motion.get_rect().x1) / 2,
                               (motion.get_rect().y0 + motion.get_rect().y1) / 2});
  driver->pump();
  EXPECT_EQ(stored_appearance().at("reduce_motion"), true);
  // The edit touched only the motion toggle, yet the record is written with the values the page
  // shows, so 1.2 becomes 1.25 here.
  EXPECT_EQ(stored_appearance().at("ui_scale"), 1.25);
  EXPECT_EQ(applied("Reduced motion"), "On");
}

// "cursor_theme" stands for a member the pane has no control for. Saving has to carry it along
// unchanged.
TEST_F(AppearanceWindow, ChoosingAScaleSendsOneSettingRescalesAndKeepsForeignMembers) {
  open(
      R"({"version":1,"appearance":{"theme":"Dark","high_contrast":false,"reduce_motion":false,"text_scale":1.0,"ui_scale":1.0,"cursor_theme":"Adwaita"}})");
  choose("appearance.ui_scale", "125%");

  // The new scale rebuilt the shell and with it the pane, which publishes
  // the stored value again.
  pane = find_widget<AppearancePane>(driver->root());
  // The old pointer belonged to the tree that was replaced, and the helper for the applied rows
  // reads through this field, so it is renewed before use.
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(shown("appearance.ui_scale"), "125%");
  EXPECT_EQ(settings::read_state_text(driver->document(), kavo_ui::ObjId::root(), "appearance.ui_scale"), "125%");
  const ordered_json stored = stored_appearance();
  // 1.25 has an exact binary form both as float and as double, so plain equality holds here and
  // for the loop's scale below.
  EXPECT_EQ(stored.at("ui_scale"), 1.25);
  EXPECT_EQ(stored.at("cursor_theme"), "Adwaita");
  // The order of the members counts too: the known ones keep their places and the foreign one
  // stays last, as in the file that was opened.
  std::vector<std::string> order;
  for (const auto& [key, value] : stored.items()) {
    order.push_back(key);
  }
  EXPECT_EQ(
      order,
      (std::vector<std::string>{"theme", "high_contrast", "reduce_motion", "text_scale", "ui_scale", "cursor_theme"}));
  EXPECT_EQ(applied("UI scale"), "125%");
  EXPECT_EQ(driver->loop().ui_scale(), 1.25F);
}

TEST_F(AppearanceWindow, HighContrastNamesItsThemeWhileTheOverrideKeepsTheChosenOne) {
  // This record has no ui_scale; the pane accepts it and still applies the rest.
  open(R"({"version":1,"appearance":{"theme":"Nord","high_contrast":true,"reduce_motion":false,"text_scale":1.0}})");
  EXPECT_TRUE(toggle("appearance.high_contrast").is_on());
  EXPECT_EQ(shown("appearance.theme"), "High Contrast");
  EXPECT_EQ(applied("Active theme"), "High Contrast");
  // The override carries the chosen theme and the contrast flag separately, so "Nord" is not lost
  // while High Contrast is on. Only the theme the loop ends up with bears the name "High
  // Contrast".
  auto look = pane->theme_override();
  ASSERT_TRUE(look && look->theme);
  EXPECT_EQ(look->theme->name, "Nord");
  EXPECT_TRUE(look->high_contrast);
  EXPECT_EQ(driver->loop().theme().name, "High Contrast");
}

TEST_F(AppearanceWindow, AnAgentsCustomThemeIsNotTakenAndTheFileKeepsItsBytes) {
  open(
      R"({"version":1,"appearance":{"theme":"Gruvbox","high_contrast":false,"reduce_motion":false,"text_scale":1.0}})");
  // Raw bytes are compared, not parsed values, so even a rewrite of the same settings in another
  // layout would fail the test.
  const std::string before = kavo_test::read_file(*settings_json_path());
  // Writes the state directly into the document, past the widgets, as an agent would.
  ASSERT_TRUE(driver->document().put(kavo_ui::ObjId::root(), "appearance.theme", kavo_ui::ScalarValue("custom:y")));
  // Ten frames leave room for a reaction that comes some frames after the state changed.
  for (int frame = 0; frame < 10; ++frame) {
    driver->run_frame();
  }
  EXPECT_EQ(kavo_test::read_file(*settings_json_path()), before);
  EXPECT_EQ(applied("Active theme"), "Gruvbox") << "the pane keeps its record";
}

TEST_F(AppearanceWindow, AtAQuarterMoreUiScaleTheSidebarIsDrawnAQuarterWider) {
  open();
  // The shell's rectangle times the scale factor gives the width as drawn. The shell is looked up
  // on every call, because changing the scale replaces it.
  auto drawn_sidebar_width = [this] {
    auto* shell = find_widget<kavo_ui::AppShell>(driver->root());
    EXPECT_NE(shell, nullptr);
    auto rect = shell != nullptr ? shell->sidebar_rect() : kavo_ui::Rect{};
    return (rect.x1 - rect.x0) * driver->loop().scale_factor();
  };
  const double at_one = drawn_sidebar_width();
  // Without this check a sidebar of width zero would pass the comparison at the end, as zero times
  // 1.25 is still zero.
  ASSERT_GT(at_one, 0.0);
  choose("appearance.ui_scale", "125%");
  ASSERT_EQ(driver->loop().ui_scale(), 1.25F);
  // A sidebar drawn 200 wide at 100% has to be drawn 250 wide at 125%.
  EXPECT_DOUBLE_EQ(drawn_sidebar_width(), 1.25 * at_one);
}

// With the refused value under the edit key as well, the document looks as if the edit had already
// been made. The pane must neither take it nor let it stand in the way of the next real choice.
TEST_F(AppearanceWindow, ACustomThemeRecordedUnderBothKeysDoesNotLockTheDropdown) {
  open();
  for (auto key : {"appearance.theme", "appearance.theme.edit"}) {
    ASSERT_TRUE(driver->document().put(kavo_ui::ObjId::root(), key, kavo_ui::ScalarValue("custom:y")));
  }
  for (int frame = 0; frame < 4; ++frame) {
    driver->run_frame();
  }
  EXPECT_FALSE(std::filesystem::exists(*settings_json_path())) << "nothing was taken, so nothing was written";
  EXPECT_EQ(shown("appearance.theme"), "Dark");

  // The person clicks the dropdown open and clicks "Light".
  auto click_at = [this](kavo_ui::Rect at) { driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2}); };
  click_at(dropdown("appearance.theme").get_rect());
  // The click only opens the list; the pump lets it be laid out before a row's rectangle is asked
  // for.
  driver->pump();
  auto& theme = dropdown("appearance.theme");
  ASSERT_TRUE(theme.is_open());
  const auto light = std::find(theme.options().begin(), theme.options().end(), "Light");
  ASSERT_NE(light, theme.options().end());
  // The rectangle is optional, so the row must be known to exist before the test clicks in its
  // middle.
  auto row = theme.option_rect(static_cast<std::size_t>(light - theme.options().begin()));
  ASSERT_TRUE(row);
  click_at(*row);
  driver->pump();
  // One click on a row carries the choice all the way: to the file, to the applied row and to the
  // dropdown.
  EXPECT_EQ(stored_appearance().at("theme"), "Light");
  EXPECT_EQ(applied("Active theme"), "Light");
  EXPECT_EQ(shown("appearance.theme"), "Light");
}

TEST_F(AppearanceWindow, AStoredCustomThemeIsTheConfiguredOneUntilAListedThemeIsPicked) {
  open(
      R"({"version":1,"appearance":{"theme":"custom:ocean","high_contrast":false,"reduce_motion":false,"text_scale":1.0}})");
  // A stored name with the "custom:" prefix is shown as "Configured", not by its own name. Picking
  // a listed theme then replaces the stored name.
  EXPECT_EQ(applied("Active theme"), "Configured");
  EXPECT_EQ(shown("appearance.theme"), "Configured");
  choose("appearance.theme", "Nord");
  EXPECT_EQ(stored_appearance().at("theme"), "Nord");
  EXPECT_EQ(applied("Active theme"), "Nord");
  EXPECT_EQ(driver->loop().theme().name, "Nord");
}

TEST_F(AppearanceWindow, ASaveThatFailsPutsTheStoredValuesBackSaysWhyAndWarnsOncePerEdit) {
  // The configuration root is a file: nothing can be written under it.
  kavo_test::write_file(sandbox.config / "kavo", "not a folder");
  open();
  // Capturing starts after the window is open, so only what the edit logs is counted.
  logging::Capture capture;
  choose("appearance.text_size", "Large");
  // The choice was "Large", but a value that could not be stored must not stay on the page: the
  // control and the applied row both return to the default.
  EXPECT_EQ(shown("appearance.text_size"), "Default");
  EXPECT_EQ(applied("Text scale"), "100%");
  // The line stands under the page's header.
  const auto texts = kavo_test::page_texts(*app().shell()->content());
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
    return text.starts_with(setting_not_saved_prefix);
  })) << "the page says why";
  auto warnings = capture.with_message("failed to persist appearance prefs");
  // Exactly one warning for one edit: a save tried and logged again on later frames would raise
  // the count.
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0].module, "settings::panes::appearance");
  EXPECT_EQ(*warnings[0].field("op"), "appearance_save");
}

TEST_F(AppearanceWindow, FramesWithoutAChangeKeepThePageAndAChoiceBuildsItOnce) {
  open();
  // The page is told apart by its address: the same pointer later means it was kept and not built
  // again.
  const auto* page = kavo_test::shown_page(*pane);
  // The count of frames has to be above zero, or the unchanged pointer would prove nothing.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);

  auto& theme = dropdown("appearance.theme");
  const auto light = std::find(theme.options().begin(), theme.options().end(), "Light");
  ASSERT_NE(light, theme.options().end());
  // The choice is made on the widget without pumping, so the frames that answer it run under the
  // count on the next line.
  theme.choose(static_cast<std::size_t>(light - theme.options().begin()));
  EXPECT_EQ(kavo_test::pages_built(*driver, *pane), 1);
  page = kavo_test::shown_page(*pane);
  EXPECT_EQ(applied("Active theme"), "Light");
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);

  const auto at = dropdown("appearance.ui_scale").get_rect();
  // Opens the list with a click. That changes no setting, so the page must stay; a rebuild would
  // replace the dropdown and close its list.
  driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(*pane), page);
  EXPECT_TRUE(dropdown("appearance.ui_scale").is_open()) << "the open list outlives the frames";
}

TEST_F(AppearanceWindow, ItsCommitContextFollowsAChangeMadeByAnEvent) {
  open();
  // Before any change there is nothing to describe.
  EXPECT_FALSE(pane->commit_context());
  const auto rect = toggle("appearance.reduce_motion").get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // The test pumps no frame between the click and this call, so the context has to come from
  // handling the event.
  auto context = pane->commit_context();
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->resource);
  EXPECT_EQ(context->resource->id, "settings.preference:appearance");
  EXPECT_EQ(context->resource->title, "Appearance");
  EXPECT_EQ(context->label, "Change appearance preferences");
  // The context is handed out once per change; asking again gives nothing.
  EXPECT_FALSE(pane->commit_context());
}

// Needs no window: the theme is worked out from the preferences alone.
TEST(AppearanceLook, TheAppliedThemeCarriesTheScalesAndTheMotionFlag) {
  AppearancePrefs prefs;
  prefs.theme = "Solarized";
  prefs.ui_scale = 1.1;
  prefs.text_scale = 1.3;
  prefs.reduce_motion = true;
  kavo_ui::Theme theme = resolved_theme(prefs);
  EXPECT_EQ(theme.name, "Solarized");
  // The scales are compared as percent texts, which keeps rounding in the stored numbers out of
  // the result.
  EXPECT_EQ(percent_text(theme.ui_scale), "110%");
  EXPECT_EQ(percent_text(theme.text_scale), "130%");
  EXPECT_TRUE(theme.reduced_motion);
  // Names that are not listed fall into two groups: an unknown one gives Dark, while one with the
  // "custom:" prefix gives "Configured", even with nothing after the prefix.
  EXPECT_EQ(theme_by_name("Mystery").name, "Dark");
  EXPECT_EQ(theme_by_name("custom:").name, "Configured");
}

// Does without the fixture, because that one selects Appearance itself, and here the agent's
// action has to bring the section up.
TEST(AppearanceAgent, AThemeSetWhileNetworkShowsOpensAppearanceAndIsApplied) {
  kavo_test::XdgSandbox sandbox;
  auto opened = Driver::open(settings_launch_description());
  ASSERT_TRUE(opened) << opened.error();
  auto driver = std::move(*opened);
  kavo_ui::ActionRoad& road = kavo_test::install_action_road(*driver);
  driver->pump();
  // The starting point matters: were Appearance already showing, the test could not tell that the
  // action opened it.
  ASSERT_EQ(dynamic_cast<SettingsApp&>(driver->root()).current_section(), SettingsSection::network);

  auto outcome = kavo_test::invoke_on_road(
      *driver, road, "settings.section:appearance", "theme", kavo_actions::ActionArgs().set("choice", "Light"));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::completed) << outcome->message;

  EXPECT_EQ(ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("appearance").at("theme"), "Light");
  // Finding the pane in the tree shows that the window moved to Appearance.
  auto* pane = find_widget<AppearancePane>(driver->root());
  ASSERT_NE(pane, nullptr);
  const auto texts = kavo_test::page_texts(*pane);
  auto active = std::find(texts.begin(), texts.end(), "Active theme");
  ASSERT_NE(active, texts.end());
  EXPECT_EQ(*(active + 1), "Light");
  // The colours are compared as well as the name, so the theme is in force in the window and not
  // just written down.
  EXPECT_EQ(driver->loop().theme().colors, kavo_ui::Theme::named("Light")->colors);
}

} // namespace
} // namespace settings::panes
