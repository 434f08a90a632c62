// A page the person did not ask for takes no press until they aim again and
// no key until they pause: after an agent's page switch a press counts only
// once the pointer has moved since (beyond the double-click distance), a key
// only after a second without input; input made before the page came goes
// nowhere however late a frame delivers it. An agent's change that puts
// another control under the still pointer holds presses the same way, but
// not keys, which stay with the focused control. Driven through the test
// driver's manual clock.

#include "test_widgets.hpp"

#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_ui::test::Box;
using kavo_ui::testing::Driver;

// Three focusable 100 × 50 rows, "a", "b" and "c", from the top of the
// window; the person has looked at them for a while, the pointer on "a".
struct Page {
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
  test::PageRoot* root = nullptr;
  std::unique_ptr<Driver> driver;
  const Point on_a{50, 25};

  Page() {
    auto box = std::make_unique<test::PageRoot>("root", journal, test::fill_column());
    root = box.get();
    for (const char* name : {"a", "b", "c"}) {
      add_row(name, root->kids.size());
    }
    driver = std::move(Driver::open(test::describe(std::move(box))).value());
    driver->pump();
    driver->move_pointer(on_a);
    driver->advance(2s);
  }

  void add_row(const std::string& name, std::size_t at) {
    auto row = std::make_unique<Box>(name, journal, test::fixed(100, 50));
    row->focusable = true;
    row->given_id = name;
    root->kids.insert(root->kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  }
  Box* row(const std::string& name) {
    for (auto& kid : root->kids) {
      if (kid->name == name) {
        return kid.get();
      }
    }
    return nullptr;
  }
  // Another section came: other rows, none under the pointer before.
  void agent_opens_another_page() {
    root->kids.clear();
    for (const char* name : {"x", "y", "z"}) {
      add_row(name, root->kids.size());
    }
    driver->loop().note_page_replaced_unasked();
    driver->loop().request_frame();
    driver->pump();
  }
  int clicks() {
    int total = 0;
    for (auto& kid : root->kids) {
      total += kid->clicks;
    }
    return total;
  }
  Instant now() { return driver->clock().now(); }
};

TEST(UnaskedPageHold, APressCountsOnlyOnceThePointerHasMovedSinceThePageCame) {
  struct Case {
    std::string name;
    // Where the pointer goes after the page came, before the press at "x".
    std::vector<Point> moves;
    std::chrono::milliseconds after;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a click 0.5 s later where the pointer stood", {}, 500ms, false},
      {"a click 3 s later where the pointer stood", {}, 3s, false},
      {"a click after a tremor within the double-click distance", {{52, 27}, {50, 25}}, 3s, false},
      {"a click after the pointer moved away and came back", {{50, 80}, {50, 25}}, 500ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.agent_opens_another_page();
    ASSERT_NE(page.row("x"), nullptr);
    for (const Point at : c.moves) {
      page.driver->move_pointer(at);
    }
    page.driver->advance(c.after);
    page.driver->click(page.on_a);
    EXPECT_EQ(page.row("x")->clicks, c.taken ? 1 : 0);
    EXPECT_EQ(page.row("x")->focused, c.taken) << "a press that goes nowhere moves no focus";
  }
}

// The person clicked and moved just before the page came; a frame busy
// building it brings their input after: it was aimed at the page before.
TEST(UnaskedPageHold, InputMadeBeforeThePageCameGoesNowhereWhenAFrameBringsItLater) {
  Page page;
  const Instant before = page.now();
  page.driver->advance(100ms);
  page.agent_opens_another_page();
  Box* x = page.row("x");
  ASSERT_NE(x, nullptr);
  x->focused = true;

  page.driver->queue_move(Point{50, 80}, before);
  page.driver->queue_click(page.on_a, before);
  page.driver->queue_key(KeyCode::Space, before);
  page.driver->advance(50ms);
  EXPECT_EQ(page.clicks(), 0);
  EXPECT_TRUE(x->keys().empty());

  // Moved since the page came, the pointer aims anew (once the page has
  // stood for the double-click time, as every press must).
  page.driver->advance(double_click_time);
  page.driver->move_pointer(Point{50, 30});
  page.driver->click(page.on_a);
  EXPECT_EQ(x->clicks, 1);
}

TEST(UnaskedPageHold, AKeyCountsOnlyAfterThePersonsNextPause) {
  struct Case {
    std::string name;
    // When the person's keys come after the page came.
    std::vector<std::chrono::milliseconds> keys;
    // Which of them reach the focused row.
    std::vector<bool> taken;
  };
  const std::vector<Case> cases = {
      {"typing on without a pause", {50ms, 300ms, 600ms, 900ms, 1200ms, 1500ms}, {0, 0, 0, 0, 0, 0}},
      {"a key a second after the page came", {1000ms}, {1}},
      {"a key, a pause, keys again", {300ms, 1400ms, 1600ms}, {0, 1, 1}},
      {"keys 0.7 s apart, then a pause", {700ms, 1400ms, 2100ms, 3200ms}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.agent_opens_another_page();
    Box* x = page.row("x");
    x->focused = true;
    const Instant came = page.now();
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      page.driver->clock().set(came.after(c.keys[i]));
      const std::size_t before = x->keys().size();
      page.driver->key(KeyCode::Space);
      EXPECT_EQ(x->keys().size() - before, c.taken[i] ? 1U : 0U) << "key " << i;
    }
  }
}

// A page the person opens themselves after it (from the navigation) is the
// one they aim at: their keys and presses reach it at once.
TEST(UnaskedPageHold, APageThePersonOpensThemselvesTakesTheirInputAtOnce) {
  Page page;
  page.agent_opens_another_page();
  page.driver->advance(100ms);
  page.root->kids.clear();
  page.add_row("mine", 0);
  page.root->announce_page = true;
  page.driver->loop().request_frame();
  page.driver->pump();
  Box* mine = page.row("mine");
  mine->focused = true;

  page.driver->advance(100ms);
  page.driver->key(KeyCode::Space);
  EXPECT_EQ(mine->keys().size(), 1U);
  page.driver->click(page.on_a);
  EXPECT_EQ(mine->clicks, 1);
}

// Ctrl+Q speaks to the window, not to the page that came.
TEST(UnaskedPageHold, CtrlQStillClosesTheWindow) {
  Page page;
  page.agent_opens_another_page();
  page.driver->advance(50ms);
  page.driver->inject(Event{Event::KeyPress{KeyCode::Character, false, Modifiers{false, true, false, false}, "q"}});
  EXPECT_TRUE(page.driver->loop().closed());
}

// An agent's change rebuilt the page shown so that another control stands
// under the still pointer: the next press waits for the pointer to move,
// while keys reach the focused control. A rebuild nobody's request made (a
// worker's answer) holds the press only for the double-click time.
TEST(UnaskedPageHold, AnAgentsChangeThatPutsAnotherControlUnderThePointerHoldsPresses) {
  for (const bool by_agent : {true, false}) {
    SCOPED_TRACE(by_agent ? "an agent's change" : "a worker's answer");
    Page page;
    Box* c = page.row("c");
    c->focused = true;
    if (by_agent) {
      page.driver->loop().note_agent_acted();
    }
    // A row above pushes "a" down: "new" stands under the pointer.
    page.add_row("new", 0);
    page.driver->loop().request_frame();
    page.driver->pump();

    page.driver->advance(500ms);
    page.driver->key(KeyCode::Space);
    EXPECT_EQ(c->keys().size(), 1U) << "the key reaches the focused row";
    page.driver->advance(500ms);
    page.driver->click(page.on_a);
    EXPECT_EQ(page.row("new")->clicks, by_agent ? 0 : 1);

    page.driver->move_pointer(Point{50, 80});
    page.driver->move_pointer(page.on_a);
    page.driver->click(page.on_a);
    EXPECT_EQ(page.row("new")->clicks, by_agent ? 1 : 2);
  }
}

} // namespace
