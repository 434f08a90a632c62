/*
 * Exercises the dropdown through pointer, keyboard and typed text, and checks what it stores, how
 * it places its open list and what it draws. Most tests build a small page in a driven tree, open
 * the list, act on it and then read the result from the document, from a state cell or from the
 * widget. Rectangles of options are available only while they are scrolled into view, so tests
 * open the list before they look for them. The drawing tests use a bare harness, and one test
 * dispatches events straight to the widget to see their results.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include "widget_harness.hpp"

#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

const std::vector<std::string> profiles{"Power Saver", "Balanced", "Performance"};

// A dropdown above a toggle that its open list covers.
struct Page {
  // Both pointers are borrowed. The tree owns the widgets, so they are valid only as long as it
  // lives.
  Dropdown* dropdown = nullptr;
  Toggle* toggle = nullptr;
  std::unique_ptr<Driven> tree;

  explicit Page(Dropdown made) {
    auto owned = std::make_unique<Dropdown>(std::move(made));
    // Taken before the widget is moved into the column, since the unique_ptr is empty afterwards.
    dropdown = owned.get();
    auto below = std::make_unique<Toggle>("settings.below", "below");
    toggle = below.get();
    Column column;
    column.push(boxed(Container::with_child(std::move(owned)).with_width(220)));
    column.push(boxed(Container().with_height(8)));
    column.push(std::move(below));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }
};

TEST(Dropdown, AClickedOptionIsRecordedAsItsText) {
  Page p(Dropdown(profiles, "power.profile").with_placeholder("Balanced"));
  EXPECT_FALSE(p.dropdown->selected());

  p.tree->driver->click(center(p.dropdown->get_rect()));
  ASSERT_TRUE(p.dropdown->is_open());
  EXPECT_TRUE(p.dropdown->wants_pointer_capture());
  // While the list is open, the area reported for the input method is the list itself.
  EXPECT_EQ(p.dropdown->ime_cursor_rect(), p.dropdown->list_rect());

  // The first option lies over the toggle: the list takes the click.
  Rect option = p.dropdown->option_rect(0).value();
  // Makes sure the list really covers part of the toggle. Without an overlap, the check at the end
  // that the toggle stayed off would prove little.
  ASSERT_TRUE(option.intersect(p.toggle->get_rect()).area() > 0.0);
  p.tree->driver->click(center(option));
  EXPECT_FALSE(p.dropdown->is_open());
  EXPECT_EQ(read_text(p.tree->document(), "power.profile"), "Power Saver");
  EXPECT_FALSE(p.toggle->is_on());
}

TEST(Dropdown, TheKeyboardOpensMovesAndChooses) {
  Page p(Dropdown(profiles, "power.profile"));
  ASSERT_TRUE(p.tree->document().put(ObjId::root(), "power.profile", ScalarValue("Balanced")));
  // The value was put into the document from outside the widget, so a frame is run before the
  // selection is read.
  p.tree->frame();
  EXPECT_EQ(p.dropdown->selected(), "Balanced");

  p.tree->driver->key(KeyCode::Tab);
  ASSERT_TRUE(p.dropdown->is_focused());
  p.tree->driver->key(KeyCode::Enter);
  ASSERT_TRUE(p.dropdown->is_open());
  // The list opens with the highlight on the chosen option, "Balanced" at index 1. One ArrowUp
  // therefore reaches index 0, "Power Saver".
  EXPECT_EQ(p.dropdown->highlighted(), 1U);
  p.tree->driver->key(KeyCode::ArrowUp);
  p.tree->driver->key(KeyCode::Enter);
  EXPECT_EQ(read_text(p.tree->document(), "power.profile"), "Power Saver");

  p.tree->driver->key(KeyCode::Space);
  ASSERT_TRUE(p.dropdown->is_open());
  // Escape closes the list without choosing, so the stored text stays as it was.
  p.tree->driver->key(KeyCode::Escape);
  EXPECT_FALSE(p.dropdown->is_open());
  EXPECT_EQ(read_text(p.tree->document(), "power.profile"), "Power Saver");
}

TEST(Dropdown, AClickOutsideOrLosingFocusClosesIt) {
  Page p(Dropdown(profiles, "power.profile"));
  p.tree->driver->click(center(p.dropdown->get_rect()));
  ASSERT_TRUE(p.dropdown->is_open());
  p.tree->driver->click(Point{600, 400});
  EXPECT_FALSE(p.dropdown->is_open());
  // Nothing was stored before, and closing by an outside click must not store the highlighted
  // option either.
  EXPECT_FALSE(read_text(p.tree->document(), "power.profile"));

  p.dropdown->set_open(true);
  p.dropdown->set_focus(false);
  EXPECT_FALSE(p.dropdown->is_open());
}

TEST(Dropdown, ALongListScrollsAndTypingJumps) {
  std::vector<std::string> zones;
  for (const char* zone : {"Africa/Cairo",
                           "America/Chicago",
                           "Asia/Tokyo",
                           "Atlantic/Azores",
                           "Australia/Perth",
                           "Europe/Berlin",
                           "Europe/Paris",
                           "Indian/Maldives",
                           "Pacific/Auckland",
                           "UTC"}) {
    zones.emplace_back(zone);
  }
  WakeCell<std::string> cell(std::string("UTC"));
  // This dropdown is bound to a state cell and not to a document key, so the choice is read back
  // from the cell.
  Page p(Dropdown::from_state(zones, cell.state()).with_id("time.timezone"));
  p.tree->driver->click(center(p.dropdown->get_rect()));
  ASSERT_TRUE(p.dropdown->is_open());
  // The chosen zone is scrolled into view: the list shows its last eight.
  EXPECT_FALSE(p.dropdown->option_rect(0));
  EXPECT_TRUE(p.dropdown->option_rect(9));

  // The search begins after the highlighted "UTC" at index 9 and wraps round to "Europe/Berlin" at
  // 5. A second "e" is not taken as the prefix "ee" but steps to the next match, 6.
  p.tree->driver->type_text("e");
  EXPECT_EQ(p.dropdown->highlighted(), 5U);
  p.tree->driver->type_text("e");
  EXPECT_EQ(p.dropdown->highlighted(), 6U);
  p.tree->driver->key(KeyCode::Enter);
  EXPECT_EQ(cell.snapshot(), "Europe/Paris");
  EXPECT_EQ(p.dropdown->id(), "time.timezone");
}

// "f", "fr" and "fre" narrow the match to French at index 3. After 1.5 seconds the prefix is
// dropped, so "f" looks for the next match after 3 and finds Frisian at 4; another "f" wraps past
// German and English to Faroese at 1.
TEST(Dropdown, LettersTypedWithinASecondMatchOnePrefix) {
  const std::vector<std::string> languages{"English", "Faroese", "Finnish", "French", "Frisian", "German"};
  Page p(Dropdown(languages, "language").with_placeholder("Add a language"));
  p.tree->driver->click(center(p.dropdown->get_rect()));
  ASSERT_TRUE(p.dropdown->is_open());
  for (const char* letter : {"f", "r", "e"}) {
    p.tree->driver->type_text(letter);
  }
  EXPECT_EQ(p.dropdown->highlighted(), 3U) << "\"fre\" reaches French";
  p.tree->driver->advance(std::chrono::milliseconds(1500));
  p.tree->driver->type_text("f");
  EXPECT_EQ(p.dropdown->highlighted(), 4U) << "after a pause a letter starts again, after French";
  p.tree->driver->type_text("f");
  EXPECT_EQ(p.dropdown->highlighted(), 1U) << "the same letter again goes round";
}

// How a person types into an open list, and where the highlight lands.
struct TypeAhead {
  std::string name;
  std::vector<std::string> options;
  // Opened by Space, whose text comes after it, as a window delivers it.
  bool opened_by_space = false;
  // One entry per text event, normally a single letter.
  std::vector<std::string> typed;
  // All typed into one frame, as a fast typist's letters may arrive.
  bool one_frame = false;
  std::string lands_on;
};

// Each case opens the list, types its letters and compares both the highlight and the option that
// Enter then chooses. For the zones, "to" fits a word in Toronto, Tortola and Tokyo, and "tok"
// leaves only Tokyo.
TEST(Dropdown, TypedLettersGrowOnePrefixFromTheFirstLetter) {
  const std::vector<std::string> languages{"English", "Faroese", "Finnish", "French", "Frisian", "German"};
  const std::vector<std::string> zones{
      "America/Toronto", "America/Tortola", "Asia/Tokyo", "Europe/Berlin", "Turkey", "UTC"};
  const std::vector<TypeAhead> cases = {
      {"the Space that opened the list starts no prefix", languages, true, {"f", "r", "e"}, false, "French"},
      {"a zone is found by its city", zones, false, {"t", "o", "k", "y", "o"}, false, "Asia/Tokyo"},
      {"a zone is found by its city when opened by Space", zones, true, {"t", "o", "k", "y", "o"}, false, "Asia/Tokyo"},
      {"letters that arrive in one frame", zones, false, {"t", "o", "k"}, true, "Asia/Tokyo"},
      {"a whole text is preferred to a word in it", zones, false, {"t", "u"}, false, "Turkey"},
      {"a name that starts the option", languages, false, {"g"}, false, "German"},
  };
  for (const auto& c : cases) {
    Page p(Dropdown(c.options, "choice").with_placeholder("Choose"));
    auto& driver = *p.tree->driver;
    if (c.opened_by_space) {
      driver.click(center(p.dropdown->get_rect()));
      // The click followed by Escape leaves the dropdown focused but closed, which is the state in
      // which Space can open it.
      driver.key(KeyCode::Escape);
      ASSERT_TRUE(p.dropdown->is_focused()) << c.name;
      // Both events are queued before a single pump, so the space text arrives when the key has
      // already opened the list. If it were added to the prefix, the letters that follow would
      // match no option.
      driver.loop().queue_event(Event{Event::KeyPress{KeyCode::Space, false, {}, {}}});
      driver.loop().queue_event(Event{Event::TextInput{" "}});
      driver.pump();
    } else {
      driver.click(center(p.dropdown->get_rect()));
    }
    ASSERT_TRUE(p.dropdown->is_open()) << c.name;
    for (const auto& letter : c.typed) {
      if (c.one_frame) {
        // Only queued here. The pump after the loop delivers all the letters together.
        driver.loop().queue_event(Event{Event::TextInput{letter}});
      } else {
        driver.type_text(letter);
        // 120 ms between letters is well under the one-second limit, so they still form one
        // prefix.
        driver.advance(std::chrono::milliseconds(120));
      }
    }
    driver.pump();
    ASSERT_TRUE(p.dropdown->highlighted()) << c.name;
    EXPECT_EQ(c.options[*p.dropdown->highlighted()], c.lands_on) << c.name;
    driver.key(KeyCode::Enter);
    EXPECT_EQ(p.dropdown->selected(), c.lands_on) << c.name;
  }
}

// Spacers push a 90-wide dropdown towards the bottom right of a 400 by 300 window, where 30 long
// options fit neither below it nor within its width. The list has to open upwards, shift left and
// scroll.
TEST(Dropdown, AListNearTheWindowsCornerOpensAboveAndStaysInside) {
  std::vector<std::string> layouts;
  for (int i = 0; i < 30; ++i) {
    layouts.push_back("Keyboard layout number " + std::to_string(i));
  }
  auto owned = std::make_unique<Dropdown>(Dropdown(layouts, "layout").with_placeholder("Add"));
  Dropdown* dropdown = owned.get();
  Row corner;
  corner.push(boxed(Container().with_width(300)));
  corner.push(boxed(Container::with_child(std::move(owned)).with_width(90)));
  Column column;
  column.push(boxed(Container().with_height(250)));
  column.push(boxed(std::move(corner)));
  Driven tree(boxed(std::move(column)), SurfaceSize{400, 300, 1.0});
  const Rect window{0, 0, 400, 300};

  tree.driver->click(center(dropdown->get_rect()));
  ASSERT_TRUE(dropdown->is_open());
  const Rect list = dropdown->list_rect().value();
  EXPECT_EQ(list.intersect(window), list) << "the whole list lies inside the window";
  EXPECT_LE(list.y1, dropdown->get_rect().y0) << "no room below: it opens above";
  EXPECT_GT(list.width(), dropdown->get_rect().width()) << "as wide as its options, shifted left";
  EXPECT_TRUE(dropdown->option_rect(0));

  tree.driver->key(KeyCode::End);
  EXPECT_TRUE(dropdown->option_rect(29)) << "the shorter list scrolls to its last option";
  // Intersecting with the list must leave the row unchanged, which means that the last option is
  // visible in full and not cut at the edge.
  EXPECT_EQ(dropdown->option_rect(29)->intersect(list), *dropdown->option_rect(29));
}

TEST(Dropdown, DrawsThePlaceholderUntilChosenAndTheListAsAnOverlay) {
  Harness h;
  Dropdown dropdown = Dropdown(profiles, "power.profile").with_placeholder("Balanced");
  h.layout(dropdown, Size{220, 32});
  h.draw(dropdown);
  EXPECT_EQ(h.drawn_texts(), std::vector<std::string>{"Balanced"});
  EXPECT_EQ(h.scene.all<TextCommand>()[0]->color, h.theme.colors.text_muted);

  dropdown.set_open(true);
  h.draw(dropdown);
  // The first "Balanced" is the placeholder in the box, the second is the option in the list. The
  // list comes last in the scene, so it lies on top.
  EXPECT_EQ(h.drawn_texts(), (std::vector<std::string>{"Balanced", "Power Saver", "Balanced", "Performance"}));
  EXPECT_EQ(Dropdown(profiles, "k").id(), "dropdown");
  EXPECT_EQ(dropdown.reserved_kind(), 0);
}

TEST(Dropdown, AnOptionWiderThanTheBoxIsCutToOneLine) {
  Harness h;
  const std::vector<std::string> sources{"A user-defined custom Layout", "English (US)"};
  Dropdown dropdown = Dropdown(sources, "input.add").with_placeholder("Choose a source");
  TextStyle natural;
  natural.size = 13.0;
  // A precondition of the test: if the text fitted into 160 - 48 = 112, nothing would need cutting
  // and the checks below would pass without proof.
  ASSERT_GT(h.measurer.measure(sources[0], natural).width, 160 - 48) << "wider than the room in the box";
  h.layout(dropdown, Size{160, 32});
  dropdown.choose(0);
  dropdown.set_open(true);
  h.draw(dropdown);
  const auto runs = h.scene.all<TextCommand>();
  // One run for the chosen text in the box and one for each of the two options.
  ASSERT_EQ(runs.size(), 3U);
  for (const auto* run : runs) {
    EXPECT_TRUE(run->style.ellipsize) << run->text;
    const TextMetrics drawn = h.measurer.measure(run->text, run->style);
    EXPECT_EQ(drawn.lines, 1U) << run->text;
    EXPECT_DOUBLE_EQ(drawn.height, h.measurer.line_height(13.0)) << run->text;
  }
  const Rect box = dropdown.get_rect();
  EXPECT_LE(runs[0]->position.x + h.measurer.measure(runs[0]->text, runs[0]->style).width, box.x1);
}

// Looks at the result of each event. Only the Enter that picks a different option may report a
// change; opening the list, or picking the option already chosen, may not.
TEST(Dropdown, OnlyTheEventThatChoosesAnotherOptionIsAChange) {
  Page p(Dropdown(profiles, "power.profile"));
  Dropdown& d = *p.dropdown;
  d.set_focus(true);
  auto key = [&](KeyCode code) {
    Event::KeyPress press;
    press.key = code;
    return Harness::dispatch(d, Event{press});
  };
  EXPECT_FALSE(key(KeyCode::Enter).is_changed()); // opens
  EXPECT_TRUE(key(KeyCode::Enter).is_changed());  // chooses the first option
  EXPECT_FALSE(key(KeyCode::Enter).is_changed()); // opens again
  EXPECT_FALSE(key(KeyCode::Enter).is_changed()); // the same option again
  EXPECT_EQ(d.selected(), profiles[0]);
}

} // namespace
