/*
 * Tests a one-line text field through the ways text reaches it: typing, the clipboard, assistive
 * technology, and changes to the document or state cell behind it. OneInput puts a field in a
 * driven tree, and most tests focus it with a click, send input through the driver, then compare
 * the field's text with what was recorded. Smaller tests lay out a bare field with Harness to look
 * at drawing, the cursor icon or dirty flags. Two helpers, middle_of_character and selected, turn
 * character positions into click points and read back the selection for the multiple-click tests.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include "widget_harness.hpp"

#include <widget/wake_cell.hpp>

#include <kavo_test/utf8_cases.hpp>
#include <text_forms/utf8.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

struct OneInput {
  TextInput* input = nullptr;
  std::unique_ptr<Driven> tree;

  explicit OneInput(TextInput made) {
    auto owned = std::make_unique<TextInput>(std::move(made));
    // Borrowed from the tree, which owns the field once the container has been pushed.
    input = owned.get();
    Column column;
    column.push(boxed(Container::with_child(std::move(owned)).with_width(240)));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }

  // A click in the middle also places the caret by position, so tests that need it at an end send
  // Home or End afterwards.
  void focus() { tree->driver->click(center(input->get_rect())); }
  void keys(std::initializer_list<KeyCode> codes, Modifiers modifiers = {}) {
    for (KeyCode code : codes) {
      tree->driver->key(code, false, modifiers);
    }
  }
  std::optional<std::string> recorded(std::string_view key) { return read_text(tree->document(), key); }
};

TEST(TextInput, TypingDeletingAndMovingTheCaretEditTheRecordedText) {
  OneInput f(TextInput().with_id("network.hotspot.ssid").with_on_change_path("network.hotspot.ssid"));
  f.focus();
  f.tree->driver->type_text("hello world");
  EXPECT_EQ(f.recorded("network.hotspot.ssid"), "hello world");

  // Two steps left put the caret between "r" and "ld", so Backspace takes the "r" and typing it
  // again restores the word.
  f.keys({KeyCode::ArrowLeft, KeyCode::ArrowLeft, KeyCode::Backspace});
  EXPECT_EQ(f.recorded("network.hotspot.ssid"), "hello wold");
  f.tree->driver->type_text("r");
  EXPECT_EQ(f.recorded("network.hotspot.ssid"), "hello world");

  f.keys({KeyCode::Home, KeyCode::Delete});
  f.tree->driver->type_text("H");
  EXPECT_EQ(f.recorded("network.hotspot.ssid"), "Hello world");

  // Ctrl+Backspace at the end removes the last word.
  f.keys({KeyCode::End});
  // The second flag in Modifiers is Ctrl and the first is Shift. The space before the removed word
  // stays.
  f.keys({KeyCode::Backspace}, Modifiers{false, true, false, false});
  EXPECT_EQ(f.recorded("network.hotspot.ssid"), "Hello ");
}

TEST(TextInput, ShiftSelectsAndTypingReplacesTheSelection) {
  OneInput f(TextInput("network.example").with_on_change_path("k"));
  f.focus();
  f.keys({KeyCode::End});
  // Ctrl+Shift+ArrowLeft goes back one word and stops after the dot: the caret lands at byte 8
  // while the anchor stays at 15.
  f.keys({KeyCode::ArrowLeft}, Modifiers{true, true, false, false});
  EXPECT_EQ(f.input->caret(), std::string("network.").size());
  EXPECT_EQ(f.input->anchor(), std::string("network.example").size());
  f.tree->driver->type_text("lan");
  EXPECT_EQ(f.recorded("k"), "network.lan");

  Event select_all{Event::KeyPress{KeyCode::Character, false, Modifiers{false, true, false, false}, "a"}};
  f.tree->driver->inject(select_all);
  f.keys({KeyCode::Delete});
  EXPECT_EQ(f.recorded("k"), "");
}

TEST(TextInput, EditsMoveByCharactersNotBytes) {
  OneInput f(TextInput().with_on_change_path("k"));
  f.focus();
  f.tree->driver->type_text("Café ☕");
  // Backspace removes the whole cup, ArrowLeft steps over the space, and the second Backspace
  // removes the whole accented letter. Going by bytes would leave part of a sequence behind.
  f.keys({KeyCode::Backspace, KeyCode::ArrowLeft, KeyCode::Backspace});
  EXPECT_EQ(f.recorded("k"), "Caf ");
}

TEST(TextInput, APasteBecomesOneLine) {
  OneInput f(TextInput().with_on_change_path("k"));
  f.focus();
  // The newline and the tab each become a space, and the control character at the end is dropped.
  f.tree->driver->type_text("line one\nline\ttwo\x07");
  EXPECT_EQ(f.recorded("k"), "line one line two");
}

// Whatever way the bytes come in, a broken sequence is dropped and a
// well-formed one kept, as the JSON writers judge them, so a field never holds
// text that the settings document would refuse.
TEST(TextInput, TextThatIsNotUtf8NeverReachesTheField) {
  using Arrival = std::function<void(OneInput&, const std::string&)>;
  const std::vector<std::pair<std::string, Arrival>> arrivals = {
      {"typed piece by piece",
       [](OneInput& f, const std::string& bytes) {
         // Three separate inputs, so the bytes in the middle are judged without the letters on
         // either side.
         f.tree->driver->type_text("a");
         f.tree->driver->type_text(bytes);
         f.tree->driver->type_text("b");
       }},
      {"pasted", [](OneInput& f, const std::string& bytes) { f.tree->driver->type_text("a" + bytes + "b"); }},
      {"set by assistive technology",
       [](OneInput& f, const std::string& bytes) {
         f.input->perform_action(WidgetAction{WidgetAction::SetValue{"a" + bytes + "b"}}, InvocationContext{});
       }},
  };
  for (const auto& c : kavo_test::utf8_cases()) {
    for (const auto& [how, arrive] : arrivals) {
      OneInput f(TextInput().with_on_change_path("k"));
      f.focus();
      arrive(f, c.bytes);
      f.tree->frame();
      // For a case that is not valid, this expects nothing of its bytes to survive. Such a case
      // must therefore hold no well-formed character, not even an ASCII one.
      const std::string expected = c.valid ? "a" + c.bytes + "b" : "ab";
      EXPECT_EQ(f.input->text(), expected) << c.name << ", " << how;
      EXPECT_EQ(f.recorded("k"), expected) << c.name << ", " << how;
      EXPECT_TRUE(text_forms::is_valid_utf8(f.input->text())) << c.name << ", " << how;
    }
  }
}

TEST(TextInput, SplicesATextObjectAndShowsWhatThePaneWrites) {
  OneInput f(TextInput().with_on_change_path("users.form.name"));
  auto text = f.tree->document().put_object(ObjId::root(), "users.form.name", ObjType::Text);
  ASSERT_TRUE(text);
  ASSERT_TRUE(f.tree->document().splice_text(*text, 0, 0, "Ada"));
  // The field picks up the spliced text at the frame; the document is the source here, not the
  // widget.
  f.tree->frame();
  EXPECT_EQ(f.input->text(), "Ada");

  f.focus();
  f.keys({KeyCode::End});
  f.tree->driver->type_text(" L.");
  // Reading by the id obtained before the typing shows that the edit went into that same text
  // object, so other holders of the id see it too.
  EXPECT_EQ(f.tree->document().text(*text).value(), "Ada L.");
}

TEST(TextInput, ASecretIsMaskedAndNeverReported) {
  auto buffer = std::make_shared<TextBuffer>();
  OneInput f(TextInput::local()
                 .with_id("network.hotspot.password")
                 .with_external_buffer(buffer)
                 .with_kind(9)
                 .with_secret(true)
                 .with_placeholder("Password · at least 8 characters"));
  f.focus();
  f.tree->driver->type_text("pässword");
  EXPECT_EQ(buffer->get(), "pässword");
  // Eight bullets for eight characters, although the text takes nine bytes in UTF-8.
  EXPECT_EQ(f.input->display_text(), "••••••••");
  // The plain text lives in the shared buffer alone: the document, the accessibility value, the
  // saved state and the text review must all stay without it.
  EXPECT_TRUE(f.tree->document().empty());
  EXPECT_FALSE(f.input->accessibility()->value);
  EXPECT_FALSE(f.input->get_state());
  EXPECT_FALSE(f.input->text_review());
  for (const auto* text : f.tree->driver->scene().all<TextCommand>()) {
    // The placeholder contains "ss" as well, so this also requires that it is no longer drawn once
    // the field has text.
    EXPECT_EQ(text->text.find("ss"), std::string::npos);
  }
}

TEST(TextInput, MadeFromStateWritesTheCell) {
  WakeCell<std::string> search(std::string{});
  OneInput f(TextInput::from_state(search.state())
                 .with_kind(2)
                 .with_id("settings.search")
                 .with_placeholder("Search settings"));
  f.focus();
  f.tree->driver->type_text("wifi");
  EXPECT_EQ(search.snapshot(), "wifi");
  // The opposite direction: a value published to the cell replaces the typed text at the next
  // frame.
  search.publish("");
  f.tree->frame();
  EXPECT_EQ(f.input->text(), "");
  EXPECT_EQ(f.input->reserved_kind(), 2);
}

TEST(TextInput, ADisabledFieldTakesNoFocusAndShowsNoTextCursor) {
  OneInput f(TextInput("fixed").with_on_change_path("k").with_disabled(true));
  Point inside = center(f.input->get_rect());
  EXPECT_FALSE(f.input->is_focusable());
  EXPECT_FALSE(f.input->cursor_icon_at(inside));
  f.focus();
  EXPECT_FALSE(f.input->is_focused());
  f.tree->driver->type_text("x");
  EXPECT_EQ(f.input->text(), "fixed");

  TextInput enabled("editable");
  Harness h;
  h.layout(enabled, Size{200, 34});
  EXPECT_EQ(enabled.cursor_icon_at(Point{10, 10}), CursorIcon::Text);
  // The field spans x 0 to 200, and the right edge itself counts as outside.
  EXPECT_FALSE(enabled.cursor_icon_at(Point{200, 10}));
  EXPECT_EQ(enabled.id(), "text_input");
}

TEST(TextInput, FocusFromTheKeyboardSelectsAllAndLosingItCollapses) {
  OneInput f(TextInput("existing").with_on_change_path("k"));
  // Tab selects the whole text, unlike a click, which places the caret.
  f.tree->driver->key(KeyCode::Tab);
  ASSERT_TRUE(f.input->is_focused());
  EXPECT_TRUE(f.input->has_selection());
  f.input->set_focus(false);
  EXPECT_FALSE(f.input->has_selection());
}

// Builds a key press with modifiers. Letter shortcuts travel as KeyCode::Character with the letter
// in text, while keys such as Insert leave text empty.
Event chord(KeyCode key, std::string text, Modifiers modifiers) {
  return Event{Event::KeyPress{key, false, modifiers, std::move(text)}};
}

constexpr Modifiers ctrl{false, true, false, false};
constexpr Modifiers shift{true, false, false, false};

TEST(TextInput, CopiesCutsAndPastesThroughTheWindowsClipboard) {
  OneInput f(TextInput().with_on_change_path("dns"));
  Clipboard& board = *f.tree->driver->surface().clipboard();
  f.focus();
  f.tree->driver->type_text("192.0.2.1");
  f.keys({KeyCode::Home});
  // Three steps from the start select "192". Copying keeps that selection, so the cut that follows
  // works on the same three characters.
  f.keys({KeyCode::ArrowRight, KeyCode::ArrowRight, KeyCode::ArrowRight}, shift);
  f.tree->driver->inject(chord(KeyCode::Character, "c", ctrl));
  EXPECT_EQ(board.text(), "192");
  EXPECT_EQ(f.recorded("dns"), "192.0.2.1");

  f.tree->driver->inject(chord(KeyCode::Character, "x", ctrl));
  EXPECT_EQ(board.text(), "192");
  EXPECT_EQ(f.recorded("dns"), ".0.2.1");

  f.keys({KeyCode::End});
  // The literal is split because a hex escape takes every hex digit that follows; joined, \xff
  // would swallow the "0" after it.
  board.set_text(", 10.\x01\xff"
                 "0.0.\t1\n");
  f.tree->driver->inject(chord(KeyCode::Character, "v", ctrl));
  EXPECT_EQ(f.recorded("dns"), ".0.2.1, 10.0.0. 1 ") << "control characters and broken UTF-8 go as typed ones do";
  f.tree->driver->inject(chord(KeyCode::Insert, "", shift));
  EXPECT_EQ(f.recorded("dns"), ".0.2.1, 10.0.0. 1 , 10.0.0. 1 ");

  // The field already holds 30 characters, so 4066 of the ten thousand fit below the bound of
  // 4096. All are ASCII, so size() in bytes equals the character count.
  board.set_text(std::string(10000, 'a'));
  f.tree->driver->inject(chord(KeyCode::Character, "v", ctrl));
  EXPECT_EQ(f.recorded("dns")->size(), 4096U) << "a paste longer than the field holds is cut";
}

TEST(TextInput, AFieldTakesNoMoreCharactersThanItsBound) {
  using Arrival = std::function<void(OneInput&, const std::string&)>;
  // The same text is sent in three ways to show that the bound does not depend on how it arrives.
  const std::vector<std::pair<std::string, Arrival>> arrivals = {
      {"typed", [](OneInput& f, const std::string& text) { f.tree->driver->type_text(text); }},
      {"pasted",
       [](OneInput& f, const std::string& text) {
         f.tree->driver->surface().clipboard()->set_text(text);
         f.tree->driver->inject(chord(KeyCode::Character, "v", ctrl));
       }},
      {"set by assistive technology",
       [](OneInput& f, const std::string& text) {
         f.input->perform_action(WidgetAction{WidgetAction::SetValue{text}}, InvocationContext{});
       }},
  };
  for (const auto& [how, arrive] : arrivals) {
    SCOPED_TRACE(how);
    OneInput f(TextInput().with_on_change_path("k").with_max_characters(5));
    f.focus();
    arrive(f, "Caf\u00e9s \u2615");
    // SetValue goes straight to the widget and not through the driver, so a frame runs before the
    // record is read.
    f.tree->frame();
    // The five characters kept take six bytes; the space and the cup after them are cut.
    EXPECT_EQ(f.recorded("k"), "Caf\u00e9s") << "characters are counted, not bytes";
    arrive(f, "x");
    f.tree->frame();
    // Typing and pasting add to a field that is already full, so "x" is refused. SetValue replaces
    // the whole text, so "x" fits.
    EXPECT_EQ(f.recorded("k"), how == "set by assistive technology" ? "x" : "Caf\u00e9s");
  }

  // A longer text the program put there is shown whole; it can be
  // shortened, and takes nothing more until it fits.
  OneInput f(TextInput("abcdefgh").with_on_change_path("k").with_max_characters(5));
  EXPECT_EQ(f.input->text(), "abcdefgh");
  f.focus();
  // One Backspace leaves seven characters, still above five, so the "x" is refused. Three more
  // leave "abcd", with room for just the first letter of "xyz".
  f.keys({KeyCode::End, KeyCode::Backspace});
  f.tree->driver->type_text("x");
  EXPECT_EQ(f.recorded("k"), "abcdefg");
  f.keys({KeyCode::Backspace, KeyCode::Backspace, KeyCode::Backspace});
  f.tree->driver->type_text("xyz");
  EXPECT_EQ(f.recorded("k"), "abcdx");
}

TEST(TextInput, ALongTextDrawsOnlyWhatIsInView) {
  // 13 px text advances 6.5 per character: the 220-wide text area shows
  // about 34 of twenty thousand characters.
  const std::string long_text = std::string(10000, 'a') + std::string(10000, 'b');
  Harness h;
  TextInput input(long_text);
  h.layout(input, Size{240, 34});
  h.draw(input);
  auto runs = h.scene.all<TextCommand>();
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_LT(runs[0]->text.size(), 100U);
  EXPECT_EQ(runs[0]->text.find('a'), std::string::npos) << "the caret is at the end, so the end is in view";
  // The last character ends a pixel inside the text area, where the caret
  // after it shows.
  const double area_right = input.get_rect().x1 - 10.0;
  // Together these two checks require the run to cover the whole text area: it must reach the
  // right side to within a pixel and start at or before the left padding.
  EXPECT_GE(runs[0]->position.x + 6.5 * static_cast<double>(runs[0]->text.size()), area_right - 1.0);
  EXPECT_LE(runs[0]->position.x, input.get_rect().x0 + 10.0);

  // What an ordinary field holds is drawn whole, as before.
  TextInput short_input("Work");
  h.layout(short_input, Size{240, 34});
  h.draw(short_input);
  ASSERT_EQ(h.drawn_texts(), std::vector<std::string>{"Work"});
}

TEST(TextInput, ASecretIsNeverCopiedOrCutOutButTakesAPaste) {
  OneInput f(TextInput().with_secret(true).with_on_change_path("password"));
  Clipboard& board = *f.tree->driver->surface().clipboard();
  board.set_text("from elsewhere");
  f.focus();
  f.tree->driver->inject(chord(KeyCode::Character, "v", ctrl));
  EXPECT_EQ(f.input->text(), "from elsewhere");
  board.set_text("kept");
  // Everything is selected first, so that copy and cut have something to act on. Without a
  // selection the clipboard would stay the same for an ordinary field too.
  f.tree->driver->inject(chord(KeyCode::Character, "a", ctrl));
  for (const auto& key :
       {chord(KeyCode::Character, "c", ctrl), chord(KeyCode::Character, "x", ctrl), chord(KeyCode::Copy, "", {})}) {
    f.tree->driver->inject(key);
  }
  EXPECT_EQ(board.text(), "kept");
  EXPECT_EQ(f.input->text(), "from elsewhere");
}

TEST(TextInput, NeedsMeasuringUntilLaidOutAndAfterAnEdit) {
  TextInput input("x");
  EXPECT_TRUE(input.layout_needs_measure());
  Harness h;
  h.layout(input, Size{200, 34});
  EXPECT_FALSE(input.layout_needs_measure());
  input.set_focus(true);
  // The text changes after a layout has cleared the flag, so the field must ask to be measured
  // again.
  input.insert("y");
  EXPECT_TRUE(input.layout_needs_measure());
}

// Where the middle of the n-th character (code point) of the field's text
// was drawn.
Point middle_of_character(OneInput& f, std::size_t n) {
  // For a secret field this is the row of bullets, so the positions found are those of the bullets
  // and not of the hidden letters.
  const std::string shown = f.input->display_text();
  for (const auto* run : f.tree->driver->scene().all<TextCommand>()) {
    // The run must hold the whole text. A field so long that it draws just the part in view finds
    // no match and ends in the failure below.
    if (run->text != shown) {
      continue;
    }
    FixedAdvanceTextMeasurer measurer;
    std::size_t before = 0;
    // Turns the character index into a byte offset by stepping over n whole sequences. n must be
    // less than the number of characters.
    for (std::size_t k = 0; k < n; ++k) {
      before += text_forms::utf8_sequence_length(std::string_view(shown).substr(before));
    }
    const std::size_t through = before + text_forms::utf8_sequence_length(std::string_view(shown).substr(before));
    // Measures the text up to the character and then through it, in the run's own style. At 6.5
    // per character, character 8 runs from 52 to 58.5 and its middle is 55.25 past the run's
    // start.
    const double from = measurer.measure(shown.substr(0, before), run->style).width;
    const double to = measurer.measure(shown.substr(0, through), run->style).width;
    return Point{run->position.x + (from + to) / 2, center(f.input->get_rect()).y};
  }
  ADD_FAILURE() << "the field's text was not drawn";
  return Point{};
}

// Returns the text between caret and anchor, which are byte offsets and may come in either order.
// Equal offsets give an empty string. It reads text(), so a secret comes back in plain form.
std::string selected(const TextInput& input) {
  const std::size_t from = std::min(input.caret(), input.anchor());
  return input.text().substr(from, std::max(input.caret(), input.anchor()) - from);
}

TEST(TextInput, ADoubleClickSelectsTheWordAndATripleClickTheLine) {
  using namespace std::chrono_literals;
  struct Click {
    // The character clicked, as a code point index.
    std::size_t character;
    // The time since the previous click, by the driver's clock.
    std::chrono::milliseconds after;
    // An offset in pixels from the middle of the character.
    Point nudge{};
  };
  struct Case {
    std::string name;
    std::string text;
    std::vector<Click> clicks;
    std::string selected;
    bool secret = false;
  };
  const std::string line = "hello wide_world 42, ok";
  // In line, character 8 is the "d" of "wide", 17 the "4" and 19 the comma. Clicks 120 ms apart
  // count as one series and 450 ms apart do not. A shift of 2 by 1 pixels is tolerated, while the
  // next character plus 4 pixels, 10.5 in all, is too far.
  const std::vector<Case> cases = {
      {"a double click on a word with an underscore", line, {{8, 0ms}, {8, 120ms}}, "wide_world"},
      {"a double click on digits", line, {{17, 0ms}, {17, 120ms, {2, 1}}}, "42"},
      {"a double click between words takes the spaces and punctuation", line, {{19, 0ms}, {19, 120ms}}, ", "},
      {"letters beyond ASCII belong to the word", "Grüße aus der Straße", {{16, 0ms}, {16, 120ms}}, "Straße"},
      {"a triple click takes the line", line, {{8, 0ms}, {8, 120ms}, {8, 120ms}}, line},
      {"a fourth click is a single click again", line, {{8, 0ms}, {8, 120ms}, {8, 120ms}, {8, 120ms}}, ""},
      {"clicks further apart in time are single clicks", line, {{8, 0ms}, {8, 450ms}}, ""},
      {"clicks further apart on screen are single clicks", line, {{8, 0ms}, {9, 120ms, {4, 0}}}, ""},
      {"a double click in a secret takes it all, its words unseen",
       "two words",
       {{1, 0ms}, {1, 120ms}},
       "two words",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneInput f(TextInput(c.text).with_secret(c.secret).with_on_change_path("k"));
    // Puts a full second before the first click, longer than the 450 ms that already separates two
    // clicks.
    f.tree->driver->advance(1s);
    for (const auto& click : c.clicks) {
      f.tree->driver->advance(click.after);
      // Looked up anew for each click, so the aim follows the text as last drawn.
      Point at = middle_of_character(f, click.character);
      f.tree->driver->click(Point{at.x + click.nudge.x, at.y + click.nudge.y});
    }
    EXPECT_EQ(selected(*f.input), c.selected);
    EXPECT_TRUE(f.input->is_focused());
  }
}

TEST(TextInput, AWordADoubleClickSelectedStaysWhileThePointerWobblesAndTypingReplacesIt) {
  using namespace std::chrono_literals;
  OneInput f(TextInput("search printers").with_on_change_path("k"));
  // Character 10 is the "n" in "printers".
  const Point on_printers = middle_of_character(f, 10);
  f.tree->driver->click(on_printers);
  f.tree->driver->advance(150ms);
  // The second click is split into press, move and release, so the pointer moves while the button
  // is down. If that small move counted as a drag, the word selection would be replaced by one
  // that ends at the pointer.
  f.tree->driver->press(on_printers);
  f.tree->driver->move_pointer(Point{on_printers.x + 2, on_printers.y + 1});
  f.tree->driver->release(Point{on_printers.x + 2, on_printers.y + 1});
  EXPECT_EQ(selected(*f.input), "printers");
  f.tree->driver->type_text("scanners");
  EXPECT_EQ(f.recorded("k"), "search scanners");
}

} // namespace
