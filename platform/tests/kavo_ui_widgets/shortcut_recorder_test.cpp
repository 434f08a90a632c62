/*
 * Checks how a shortcut recorder starts and stops recording, which key presses it accepts as a
 * chord and how it turns them into text. Some tests call a lone recorder directly; those that need
 * real input or the document use OneRecorder, whose driver delivers clicks and keys. A finished
 * chord goes into the document under the recorder's edit key, and a frame brings a changed
 * document value back to the widget.
 */
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// The flags go by position: the first is Shift and the last is Super, as the expected chord texts
// show.
constexpr Modifiers super_shift{true, false, false, true};

// The tree owns the recorder and the raw pointer only looks at it, so it is good as long as the
// tree. The second button gives Tab somewhere to go.
struct OneRecorder {
  ShortcutRecorder* recorder = nullptr;
  std::unique_ptr<Driven> tree;

  OneRecorder() {
    auto owned = std::make_unique<ShortcutRecorder>("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L");
    recorder = owned.get();
    Column column;
    column.push(std::move(owned));
    column.push(boxed(Button("next", "Next")));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }

  void chord(KeyCode key, std::string text, Modifiers modifiers) {
    tree->driver->inject(Event{Event::KeyPress{key, false, modifiers, std::move(text)}});
  }
};

TEST(ShortcutRecorder, StartsOnActivationAndRefusesOtherActions) {
  ShortcutRecorder recorder("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L");
  // The result tells whether the action was taken. A refused one must also leave the recorder
  // idle, which is checked before Activate starts it.
  EXPECT_FALSE(recorder.perform_action(WidgetAction{WidgetAction::Increment{}}, {}));
  EXPECT_FALSE(recorder.perform_action(WidgetAction{WidgetAction::SetValue{"Ctrl+K"}}, {}));
  EXPECT_FALSE(recorder.is_recording());
  EXPECT_TRUE(recorder.perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_TRUE(recorder.is_recording());

  // A fresh recorder, so only the key action can have started the recording.
  ShortcutRecorder keyed("a", "a.edit", "", "");
  EXPECT_TRUE(keyed.perform_key_action("kavo.key-action:record:13", WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_TRUE(keyed.is_recording());
}

TEST(ShortcutRecorder, LosingFocusStopsRecording) {
  ShortcutRecorder recorder("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L");
  // The focus is set first so that taking it away is a real change.
  recorder.set_focus(true);
  recorder.perform_action(WidgetAction{WidgetAction::Activate{}}, {});
  recorder.set_focus(false);
  EXPECT_FALSE(recorder.is_recording());
  EXPECT_FALSE(recorder.is_focused());
}

TEST(ShortcutRecorder, RecordsTheNextChordUnderItsEditKey) {
  OneRecorder r;
  r.tree->driver->click(center(r.recorder->get_rect()));
  ASSERT_TRUE(r.recorder->is_focused());
  ASSERT_TRUE(r.recorder->is_recording());

  // A modifier alone and a key without Ctrl, Alt or Super wait for more.
  r.chord(KeyCode::Shift, "", Modifiers{true, false, false, false});
  r.chord(KeyCode::Character, "k", Modifiers{});
  EXPECT_TRUE(r.recorder->is_recording());

  // The same key now completes a chord because Super is held. The lower-case "k" is stored as "K",
  // and Super is written before Shift.
  r.chord(KeyCode::Character, "k", super_shift);
  EXPECT_FALSE(r.recorder->is_recording());
  EXPECT_EQ(read_text(r.tree->document(), "shortcuts.lock.edit"), "Super+Shift+K");

  // Escape ends the next recording without a change.
  r.tree->driver->key(KeyCode::Enter);
  ASSERT_TRUE(r.recorder->is_recording());
  r.tree->driver->key(KeyCode::Escape);
  EXPECT_FALSE(r.recorder->is_recording());
  // Still the chord of the first recording: Escape ended the second one without replacing it.
  EXPECT_EQ(r.recorder->chord(), "Super+Shift+K");

  // The pane puts the committed chord back after a refusal.
  ASSERT_TRUE(r.tree->document().put(ObjId::root(), "shortcuts.lock.edit", ScalarValue("Super+L")));
  // The put changes only the document; the recorder shows the value after this frame.
  r.tree->frame();
  EXPECT_EQ(r.recorder->chord(), "Super+L");
}

TEST(ShortcutRecorder, TabStillMovesTheFocusOnAndStopsRecording) {
  OneRecorder r;
  r.tree->driver->click(center(r.recorder->get_rect()));
  r.tree->driver->key(KeyCode::Tab);
  // The recorder leaves Tab to the focus handling even while it records, and losing the focus ends
  // the recording.
  EXPECT_FALSE(r.recorder->is_recording());
}

TEST(ShortcutRecorder, ShowsThePointerAndTheUnavailableTooltip) {
  Harness h;
  ShortcutRecorder recorder("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L");
  h.layout(recorder, Size{200, 32});
  EXPECT_EQ(recorder.cursor_icon_at(Point{1, 1}), CursorIcon::Pointer);
  EXPECT_FALSE(recorder.tooltip_at(Point{1, 1}));

  // Code 0 brings up the tooltip, placed by the recorder's own rectangle. Code 4 takes it away
  // again but is still kept as the current code.
  recorder.propagate_code(0);
  EXPECT_EQ(recorder.tooltip(), "Shortcut unavailable");
  EXPECT_EQ(recorder.tooltip_at(Point{1, 1})->rect, recorder.get_rect());
  recorder.propagate_code(4);
  EXPECT_FALSE(recorder.tooltip());
  EXPECT_EQ(recorder.code(), 4);
}

TEST(ShortcutRecorder, ChordTexts) {
  struct Case {
    Event::KeyPress key;
    std::optional<std::string> text;
  };
  // Character keys take their name from the typed text in upper case, other keys from the key
  // code, so ArrowLeft becomes "Left". A modifier by itself and an unidentified key give no text,
  // even with Ctrl held.
  const std::vector<Case> cases = {
      {{KeyCode::Character, false, Modifiers{false, true, true, false}, "t"}, "Ctrl+Alt+T"},
      {{KeyCode::Delete, false, Modifiers{false, true, true, false}, ""}, "Ctrl+Alt+Delete"},
      {{KeyCode::ArrowLeft, false, Modifiers{true, false, false, true}, ""}, "Super+Shift+Left"},
      {{KeyCode::Character, false, Modifiers{false, false, false, true}, "/"}, "Super+/"},
      {{KeyCode::Control, false, Modifiers{false, true, false, false}, ""}, std::nullopt},
      {{KeyCode::Unidentified, false, Modifiers{false, true, false, false}, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chord_text(c.key), c.text);
  }
}

} // namespace
