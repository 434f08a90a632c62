// The Keyboard Shortcuts page in the window of the default device: an agent's
// shortcut and navigation switch through the action road while another
// section shows, the refusals, and a chord recorded with the keyboard.

#include "panes/shortcuts/shortcuts_pane.hpp"

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <settings_store/shortcuts.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_actions::ActionArgs;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using settings_store::DesktopControlsConfig;
using settings_store::ShortcutConfig;

constexpr std::string_view section_id = "settings.section:keyboard_shortcuts";
// One text with three uses: the key of the setting in the document, the base of its edit and error
// keys, and the id of the recorder widget.
constexpr std::string_view lock_id = "shortcuts.lock";

// Opens the window together with the action road, so a test can act as an agent through agent() or
// as a person through the driver. The helpers read the stored file, the document and the widget
// separately, because a change has to reach all three.
class ShortcutsPage : public kavo_test::SectionWindow {
protected:
  // The pump comes after the road is opened and before the first invocation, so the window has run
  // its pending work when an agent calls.
  void SetUp() override {
    open_on_road();
    driver->pump();
  }

  // If the road itself fails, the check records the error and a default outcome is returned, so
  // the test goes on without reading an empty result. error() is evaluated just when the check
  // fails.
  RoadOutcome agent(std::string_view action, ActionArgs args = ActionArgs()) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, section_id, action, std::move(args));
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(RoadOutcome{});
  }

  // Looks among the direct children of each published tree. The match is copied into a member so
  // that the returned pointer outlives the loop; the next successful call overwrites that copy, so
  // a pointer kept from before then shows the new state.
  const kavo_actions::Resource* published_section() {
    for (const auto& tree : driver->root().resources(driver->document())) {
      for (const auto& section : tree.children) {
        if (section.id == section_id) {
          published = section;
          return &published;
        }
      }
    }
    return nullptr;
  }

  // A missing recorder gives a text that no chord equals, so a comparison fails with a readable
  // reason instead of a null access.
  std::string shown_chord(std::string_view id) {
    const auto* recorder = kavo_test::find_control<kavo_ui::ShortcutRecorder>(driver->root(), id);
    return recorder != nullptr ? recorder->chord() : "(no recorder)";
  }
  // Loads the configuration anew at each call, so it reports what was stored and not what the page
  // holds. Indexes used here are 0 for search, 1 for overview and 2 for lock.
  std::string stored_chord(std::uint8_t action) const {
    const ShortcutConfig stored = ShortcutConfig::load();
    const auto* chord = stored.chord(action);
    return chord != nullptr ? chord->display() : "";
  }
  std::optional<std::string> text(std::string_view key) { return state_text_at(driver->document(), key); }
  // Optional on purpose: a mark that was never written is nullopt, which equals neither true nor
  // false. Expecting false therefore also requires that the mark exists.
  std::optional<bool> error(std::string_view key) { return state_bool_at(driver->document(), shortcut_error_key(key)); }

  kavo_test::XdgSandbox sandbox;
  kavo_actions::Resource published;
};

TEST_F(ShortcutsPage, AnAgentsLockChordIsStoredCommittedAndShown) {
  // Another section has to show at first, so that the change of section below can be put down to
  // the action.
  ASSERT_NE(app().current_section(), SettingsSection::keyboard_shortcuts);
  const auto outcome = agent("lock", ActionArgs().set("choice", "Super+Shift+L"));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::completed) << outcome.message;
  EXPECT_EQ(app().current_section(), SettingsSection::keyboard_shortcuts);
  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
  // The same checks run twice because a later frame could still put an older value back; five
  // seconds and four more frames lie between the rounds.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "at once" : "after further frames");
    EXPECT_EQ(text(lock_id), "Super+Shift+L");
    EXPECT_EQ(text(edit_control_id(lock_id)), "Super+Shift+L");
    EXPECT_EQ(error(lock_id), false);
    EXPECT_EQ(shown_chord(lock_id), "Super+Shift+L");
    driver->advance(std::chrono::seconds(5));
    for (int frame = 0; frame < 4; ++frame) {
      driver->run_frame();
    }
  }
  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
}

// A chord the desktop cannot take is answered failed with the reason, and
// the page shows what it shows after a person's refused recording: the
// stored chord, and the shortcut marked refused.
TEST_F(ShortcutsPage, AnAgentsChordThatTheDesktopCannotTakeFailsWithTheReason) {
  // Covers three kinds of refusal: a chord held by another action, an unknown modifier and a
  // missing key. "Nonsense++" is refused for the word before the first plus, while "Super+" has a
  // valid modifier and nothing after it. The index has to belong to the same action as the key, as
  // both are compared with the stored chord.
  const struct {
    std::string action;
    std::string key;
    std::uint8_t index;
    std::string choice;
    std::string reason;
  } cases[] = {
      {"lock",
       "shortcuts.lock",
       2,
       "Super+Space",
       "The shortcut \"Super+Space\" cannot be used: it is already the shortcut of Open search."},
      {"search",
       "shortcuts.search",
       0,
       "Super+W",
       "The shortcut \"Super+W\" cannot be used: it is already the shortcut of Workspace overview."},
      {"lock",
       "shortcuts.lock",
       2,
       "Hyper+Q",
       "The shortcut \"Hyper+Q\" cannot be used: \"Hyper\" is not a modifier (Super, Ctrl, Alt or Shift)."},
      {"search",
       "shortcuts.search",
       0,
       "Nonsense++",
       "The shortcut \"Nonsense++\" cannot be used: \"Nonsense\" is not a modifier (Super, Ctrl, Alt or Shift)."},
      {"search",
       "shortcuts.search",
       0,
       "Super+",
       "The shortcut \"Super+\" cannot be used: a shortcut needs a key after "
       "its modifiers."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    // Read before the attempt, as this is the value to which the setting and its edit key have to
    // return.
    const std::string stored = stored_chord(c.index);
    const auto outcome = agent(c.action, ActionArgs().set("choice", c.choice));
    EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed) << kavo_ui::outcome_kind_name(outcome.kind);
    EXPECT_EQ(outcome.message, c.reason);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "at once" : "after further frames");
      // Compares the whole configuration, so a refused chord that was written to a different
      // action would be noticed too.
      EXPECT_EQ(ShortcutConfig::load(), ShortcutConfig::defaults());
      EXPECT_EQ(text(c.key), stored);
      EXPECT_EQ(text(edit_control_id(c.key)), stored);
      EXPECT_EQ(error(c.key), true);
      EXPECT_EQ(shown_chord(c.key), stored);
      driver->advance(std::chrono::seconds(5));
      for (int frame = 0; frame < 4; ++frame) {
        driver->run_frame();
      }
    }
  }
  // The "Hyper+Q" case left the lock shortcut marked as refused, which gives the next line a mark
  // to see cleared.
  EXPECT_EQ(agent("lock", ActionArgs().set("choice", "Super+Shift+L")).kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(error(lock_id), false) << "a chord that is taken clears the mark";
}

// A chord that another action holds since an earlier change is refused too,
// and one that the action itself holds already succeeds.
TEST_F(ShortcutsPage, AnAgentsChordThatAnotherActionNowHoldsFailsAndItsOwnSucceeds) {
  // Moves overview from Super+W to Super+K first. The refusal that follows can then come just from
  // the stored change, since no default uses Super+K for overview.
  EXPECT_EQ(agent("overview", ActionArgs().set("choice", "Super+K")).kind, RoadOutcome::Kind::completed);
  const auto refused = agent("search", ActionArgs().set("choice", "Super+K"));
  EXPECT_EQ(refused.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(refused.message,
            "The shortcut \"Super+K\" cannot be used: it is already the shortcut of Workspace overview.");
  EXPECT_EQ(stored_chord(0), "Super+Space");
  EXPECT_EQ(stored_chord(1), "Super+K");
  EXPECT_EQ(shown_chord("shortcuts.search"), "Super+Space");
  // The conflict check has to leave out the asking action, or setting a chord to its present value
  // would be refused as taken by itself.
  EXPECT_EQ(agent("overview", ActionArgs().set("choice", "Super+K")).kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(stored_chord(1), "Super+K");
}

TEST_F(ShortcutsPage, TheNodePublishesOpenTheSwitchAndEveryShortcut) {
  const auto* node = published_section();
  ASSERT_NE(node, nullptr);
  // One action to open the section, one switch and 17 shortcuts, so the shortcuts run from index 2
  // to 18. A new shortcut changes this count and may move the last index.
  ASSERT_EQ(node->actions.size(), 19U);
  EXPECT_EQ(node->actions[0].id, "open");
  EXPECT_EQ(node->actions[1].id, "vim-mode");
  EXPECT_EQ(node->actions[2].id, "search");
  EXPECT_EQ(node->actions[18].id, "resize-wider");
  // The label names what the next invocation would do, not the present state: it offers to turn on
  // while the navigation is off, and the reverse after the switch.
  EXPECT_EQ(node->actions[1].label, "Turn on Vim-style desktop navigation");

  const auto outcome = agent("vim-mode");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::completed) << outcome.message;
  EXPECT_TRUE(DesktopControlsConfig::load().vim_navigation);
  const auto* toggle = kavo_test::find_control<kavo_ui::Toggle>(driver->root(), "shortcuts.vim_mode");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->is_on());
  // Fetched again because the earlier node is a copy from before the switch and would still carry
  // the old label.
  node = published_section();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->actions[1].label, "Turn off Vim-style desktop navigation");
}

TEST_F(ShortcutsPage, AChordRecordedWithTheKeyboardIsStoredAndCommitted) {
  app().select_section(SettingsSection::keyboard_shortcuts);
  driver->run_frame();
  driver->pump();
  const auto* recorder = kavo_test::find_control<kavo_ui::ShortcutRecorder>(driver->root(), lock_id);
  ASSERT_NE(recorder, nullptr);
  const auto& rect = recorder->get_rect();
  // The recorder takes a chord after it has been clicked, so the click has to come before the key
  // event.
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  (void)driver->root().commit_context();
  // The event carries the lower-case "l" with Shift and Super as flags; the chord is expected in
  // its display form, "Super+Shift+L", with the modifiers in fixed order.
  driver->inject(kavo_ui::Event{kavo_ui::Event::KeyPress{
      kavo_ui::KeyCode::Character, false, kavo_ui::Modifiers{.shift = true, .super = true}, "l"}});
  driver->pump();

  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
  EXPECT_EQ(text(lock_id), "Super+Shift+L");
  EXPECT_EQ(error(lock_id), false);
  EXPECT_EQ(shown_chord(lock_id), "Super+Shift+L");
}

// Sends a button press straight to the pane, which lets the test own the event context and see
// that the content handled it. The press alone is enough to ask for a commit, even though no chord
// is recorded.
TEST_F(ShortcutsPage, AnEventTheContentHandledAsksForOneCommit) {
  app().select_section(SettingsSection::keyboard_shortcuts);
  driver->run_frame();
  driver->pump();
  auto* pane = kavo_test::find_widget<ShortcutPane>(driver->root());
  ASSERT_NE(pane, nullptr);
  // Nothing may be pending before the press, or the commit found after it could stem from opening
  // the section.
  EXPECT_FALSE(pane->commit_context());
  const auto* recorder = kavo_test::find_control<kavo_ui::ShortcutRecorder>(driver->root(), lock_id);
  ASSERT_NE(recorder, nullptr);
  const auto& rect = recorder->get_rect();
  kavo_ui::EventContext context;
  pane->handle_event(kavo_ui::Event{kavo_ui::Event::PointerButtonChange{
                         kavo_ui::PointerButton::Primary, true, {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2}}},
                     context);
  ASSERT_TRUE(context.is_handled());
  // Taken once into a variable, since the query also clears the request; the checks of resource
  // and label all use this one answer.
  const auto committed = pane->commit_context();
  ASSERT_TRUE(committed);
  ASSERT_TRUE(committed->resource);
  EXPECT_EQ(committed->resource->id, "settings.preference:keyboard-shortcuts");
  EXPECT_EQ(committed->resource->title, "Keyboard shortcuts");
  EXPECT_EQ(committed->label, "Change keyboard shortcuts");
  EXPECT_FALSE(pane->commit_context()) << "answered once";
}

} // namespace
} // namespace settings::panes
