// The Mouse & Keyboard page driven the two ways its settings change: an
// agent invoking the published actions, and a click on a bound control.
// Both take the action road, and the rebuilt page shows the outcome.

#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/invocation_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace settings::panes {
namespace {

using kavo_actions::ActionArgs;
using kavo_test::find_control;
using kavo_test::find_widget;
using kavo_test::page_texts;
using kavo_ui::ActionRoad;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using nlohmann::ordered_json;

// Serves both as the target of the agent's invocations and as the id looked up among the published
// resources.
constexpr std::string_view section_id = "settings.section:mouse_keyboard";

// The sandbox is a member, so it is in place before SetUp opens the window, and the panes read and
// write their settings inside it.
class MouseKeyboardRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    open_on_road();
    driver->pump();
  }

  void show_page() {
    app().select_section(SettingsSection::mouse_keyboard);
    driver->run_frame();
    driver->pump();
  }

  // Invokes as an agent and runs frames until the outcome is there.
  RoadOutcome agent(std::string_view action, ActionArgs args = ActionArgs()) {
    // A failed invocation is recorded as a test failure and yields a default outcome, so the
    // caller's own checks still run.
    auto outcome = kavo_test::invoke_on_road(*driver, *road, section_id, action, std::move(args));
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(RoadOutcome{});
  }

  MouseKeyboardPane& pane() {
    auto* found = find_widget<MouseKeyboardPane>(driver->root());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  // The toggle belongs to the page shown at the moment. A change rebuilds that page, so look the
  // toggle up again after a pump instead of keeping the reference.
  const kavo_ui::Toggle& toggle(std::string_view id) {
    const auto* found = find_control<kavo_ui::Toggle>(driver->root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }

  ordered_json stored_input() const {
    return ordered_json::parse(kavo_test::read_file(*settings_json_path())).at("input");
  }

  // Looks for the section among the direct children of each published tree and gives an empty text
  // when it is not there.
  std::string spell_checking_label() {
    for (const auto& tree : driver->root().resources(driver->document())) {
      for (const auto& section : tree.children) {
        if (section.id == section_id) {
          return section.find_action("spell-checking")->label;
        }
      }
    }
    return {};
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(MouseKeyboardRoad, TapToClickFromAnAgentIsStoredAndShown) {
  const auto outcome = agent("tap-to-click", ActionArgs().set("value", false));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "tap to click updated");
  EXPECT_EQ(stored_input().at("tap_to_click"), false);
  EXPECT_FALSE(toggle("input.tap_click").is_on()) << "the pane's record shows it";
}

TEST_F(MouseKeyboardRoad, AnAddedSourceBecomesTheActiveRow) {
  const auto outcome = agent("add-source", ActionArgs().set("label", "German"));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "keyboard input source added");
  // The label "German" is stored as the layout code de, appended after us, and the same code
  // becomes the active layout.
  EXPECT_EQ(stored_input().at("keyboard_layouts"), (ordered_json{"us", "de"}));
  EXPECT_EQ(stored_input().at("keyboard_layout"), "de");
  const auto texts = page_texts(pane());
  const auto german = std::find(texts.begin(), texts.end(), "German");
  ASSERT_NE(german, texts.end());
  // The text right after a row's label is its state. Together with the count of one below, this
  // shows that the mark moved to German and did not stay on the first row as well.
  EXPECT_EQ(*std::next(german), "Active");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Active"), 1);
}

TEST_F(MouseKeyboardRoad, SpellCheckingFromAnAgentIsStoredWithTheOtherSwitchAsShown) {
  // Another section shows; the agent's switch opens this one first.
  ASSERT_NE(app().current_section(), SettingsSection::mouse_keyboard);
  // The label names what the action will do, not the present state: it offers to turn off while
  // the switch is on, and to turn on once the action has run.
  EXPECT_EQ(spell_checking_label(), "Turn off spell checking while typing");
  const auto outcome = agent("spell-checking");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::completed) << outcome.message;
  driver->pump();
  // Only spell checking was switched, yet both members are written, because no section was stored
  // before and the other switch is saved as shown.
  EXPECT_EQ(settings_store::load_section(text_assistance_section),
            (ordered_json{{"check_spelling", false}, {"auto_correct", true}}));
  EXPECT_FALSE(toggle("text.check_spelling").is_on());
  EXPECT_TRUE(toggle("text.auto_correct").is_on());
  EXPECT_EQ(spell_checking_label(), "Turn on spell checking while typing");
}

TEST_F(MouseKeyboardRoad, AClickOnASpellCheckingSwitchActsThroughItsSettingAction) {
  show_page();
  const struct {
    std::string id;
    std::string member;
  } switches[] = {{"text.auto_correct", "auto_correct"}, {"text.check_spelling", "check_spelling"}};
  // Follows the store through four clicks. From both on, auto_correct goes off, then
  // check_spelling, then each comes back on in that order, so every click starts from the state
  // the last one left.
  ordered_json expected = {{"check_spelling", true}, {"auto_correct", true}};
  for (const bool on : {false, true}) {
    for (const auto& s : switches) {
      SCOPED_TRACE(s.id + (on ? " on" : " off"));
      // The position is read again on each pass because the previous click rebuilt the page. The
      // click lands at the middle of the switch.
      const auto rect = toggle(s.id).get_rect();
      driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
      driver->pump();
      expected[s.member] = on;
      EXPECT_EQ(settings_store::load_section(text_assistance_section), expected);
      EXPECT_EQ(toggle(s.id).is_on(), on);
    }
  }
}

TEST_F(MouseKeyboardRoad, TheCommitContextFollowsAnEventTheContentHandled) {
  show_page();
  auto& shown = pane();
  EXPECT_FALSE(shown.commit_context());
  const auto rect = toggle("text.check_spelling").get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // The context is read straight after the click, before any pump. Reading it also takes it, so
  // the second call at the end of the test finds nothing.
  auto context = pane().commit_context();
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->resource);
  EXPECT_EQ(context->resource->id, "settings.preference:input");
  EXPECT_EQ(context->label, "Change input preferences");
  EXPECT_FALSE(pane().commit_context());
}

TEST_F(MouseKeyboardRoad, FramesWithoutAChangeKeepThePageAndASwitchedSwitchBuildsItOnce) {
  show_page();
  // The page's address stands for its identity: an equal pointer later means that the page was not
  // rebuilt.
  const auto* page = kavo_test::shown_page(pane());
  // Advancing must report more than zero, or the unchanged page would prove nothing about frames
  // that ran.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(pane()), page);

  const auto rect = toggle("text.auto_correct").get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  const auto* switched = kavo_test::shown_page(pane());
  EXPECT_NE(switched, page) << "the switch's action turns around";
  // Ten more seconds of frames must leave the new page in place, so the switch does not set off
  // one rebuild after another.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(pane()), switched);
}

TEST_F(MouseKeyboardRoad, AControlWhoseChangeIsNotCarriedOutShowsTheStoredValueAgain) {
  // Tall enough that the pointer card is on screen; the road only records,
  // so no change is carried out.
  open_window(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 2000, 1.0}));
  auto recording = std::make_unique<kavo_ui::RecordingInvocationRoad>();
  // Taken before the road is moved into the loop, which owns it from then on. The pointer stays
  // good while that road is installed.
  const auto* recorded = &recording->recorded;
  driver->loop().set_invocation_road(std::move(recording));
  // The fixture's pointer refers to the road just replaced, so it is cleared to keep it from being
  // used.
  road = nullptr;
  driver->pump();
  show_page();
  const bool stored = toggle("input.tap_click").is_on();
  const auto rect = toggle("input.tap_click").get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  // Exactly one invocation shows that the click did reach the road. Without this check, a click
  // that missed the switch would also leave it at its stored value.
  EXPECT_EQ(recorded->size(), 1U);
  EXPECT_EQ(toggle("input.tap_click").is_on(), stored);
}

} // namespace
} // namespace settings::panes
