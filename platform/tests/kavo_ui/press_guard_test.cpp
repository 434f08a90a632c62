// A press lands only where the person aimed: a control that appears, or
// moves, under the pointer after the first press of a double click does not
// take the second one, until the layout there has held for the double-click
// time; what the person changed themselves (a page they opened, a scroll)
// takes a press at once, and a page that came unasked takes none for the
// double-click time. Driven through the test driver's manual clock.

#include "test_widgets.hpp"

#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_ui::test::Box;
using kavo_ui::testing::Driver;

// A column of three focusable 100 × 50 rows, "a", "b" and "c", from the top
// of a 400 × 300 window. The first click on any row makes the case's change
// to the column; rows taken out are kept, so their clicks can be counted.
struct Column {
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
  test::PageRoot* root = nullptr;
  std::vector<std::unique_ptr<Box>> taken_out;
  std::unique_ptr<Driver> driver;

  explicit Column(std::function<void(Column&)> change) {
    auto box = std::make_unique<test::PageRoot>("root", journal, test::fill_column());
    root = box.get();
    for (const char* name : {"a", "b", "c"}) {
      add_row(name, root->kids.size());
    }
    root->on_sync = [this, change = std::move(change), changed = false](Box&, StateDocument&) mutable {
      if (!changed && clicks() > 0) {
        changed = true;
        change(*this);
      }
    };
    driver = std::move(Driver::open(test::describe(std::move(box))).value());
    driver->pump();
    // The person looks at the window before pressing.
    driver->advance(1s);
  }

  Box& add_row(const std::string& name, std::size_t at, double height = 50) {
    auto row = std::make_unique<Box>(name, journal, test::fixed(100, height));
    row->focusable = true;
    row->given_id = name;
    Box& added = *row;
    root->kids.insert(root->kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    return added;
  }
  // A line of text: nothing to press.
  void add_line(std::size_t at, double height) {
    root->kids.insert(root->kids.begin() + static_cast<std::ptrdiff_t>(at),
                      std::make_unique<Box>("line", journal, test::fixed(300, height)));
  }
  void take_out(std::size_t at) {
    taken_out.push_back(std::move(root->kids[at]));
    root->kids.erase(root->kids.begin() + static_cast<std::ptrdiff_t>(at));
  }
  Box* row(const std::string& name) {
    for (auto* list : {&root->kids, &taken_out}) {
      for (auto& kid : *list) {
        if (kid->name == name) {
          return kid.get();
        }
      }
    }
    return nullptr;
  }
  int clicks() {
    int total = 0;
    for (auto* list : {&root->kids, &taken_out}) {
      for (auto& kid : *list) {
        total += kid->clicks;
      }
    }
    return total;
  }
};

struct PressCase {
  std::string name;
  std::function<void(Column&)> change;
  Point second;
  std::chrono::milliseconds after;
  // The row that takes the second press; empty: none does.
  std::string reached;
};

TEST(PressGuard, TheSecondPressReachesOnlyWhatWasThereWhenThePersonAimed) {
  const Point on_a{50, 25};
  const auto confirm_in_place = [](Column& column) {
    column.take_out(0);
    column.add_row("confirm", 0);
  };
  const auto status_line_above = [](Column& column) { column.add_line(0, 26); };
  // The first press picked another page, whose control now stands there.
  const auto page_opened = [](Column& column) {
    column.take_out(0);
    column.add_row("details", 0);
    column.root->announce_page = true;
  };
  // Another page came without the person asking for it (an agent opened
  // it): not even a control where nothing was takes the press.
  const auto page_came_unasked = [](Column& column) {
    column.add_row("new", 3);
    column.driver->loop().note_page_replaced_unasked();
  };
  const std::vector<PressCase> cases = {
      {"a button that takes the place of the one pressed first", confirm_in_place, on_a, 50ms, ""},
      {"the same button after the double-click time", confirm_in_place, on_a, 400ms, "confirm"},
      {"a row a status line pushed under the pointer", status_line_above, {50, 60}, 50ms, ""},
      {"that row after the double-click time", status_line_above, {50, 60}, 400ms, "a"},
      {"a row that stayed under the pointer while it moved", status_line_above, {50, 40}, 50ms, "a"},
      {"a row that did not move", confirm_in_place, {50, 125}, 50ms, "c"},
      {"a row that appeared where nothing was", [](Column& c) { c.add_row("new", 3); }, {50, 175}, 50ms, "new"},
      {"a row that moved to where nothing was", [](Column& c) { c.add_line(2, 100); }, {50, 225}, 50ms, ""},
      {"a button of a page the person opened", page_opened, on_a, 150ms, "details"},
      {"the same button, had it come unasked", confirm_in_place, on_a, 150ms, ""},
      {"a row where nothing was, on a page that came unasked", page_came_unasked, {50, 175}, 50ms, ""},
      {"that row after the double-click time", page_came_unasked, {50, 175}, 400ms, "new"},
  };
  for (const auto& c : cases) {
    Column column(c.change);
    column.driver->click(on_a);
    ASSERT_EQ(column.row("a")->clicks, 1) << c.name;
    column.driver->advance(c.after);
    const int before = column.clicks();
    column.driver->click(c.second);

    const int taken = column.clicks() - before;
    if (c.reached.empty()) {
      EXPECT_EQ(taken, 0) << c.name;
    } else {
      EXPECT_EQ(taken, 1) << c.name;
      ASSERT_NE(column.row(c.reached), nullptr) << c.name;
      EXPECT_EQ(column.row(c.reached)->clicks, c.reached == "a" ? 2 : 1) << c.name;
    }
  }
}

TEST(PressGuard, ASwallowedPressShowsNoPressAndMovesNoFocus) {
  Column column([](Column& c) {
    c.take_out(0);
    c.add_row("confirm", 0);
  });
  column.driver->click({50, 25});
  ASSERT_TRUE(column.row("a")->focused);
  column.driver->advance(50ms);

  column.driver->press({50, 25});
  EXPECT_FALSE(column.row("confirm")->pressed);
  EXPECT_FALSE(column.row("confirm")->focused);
  column.driver->advance(400ms);
  column.driver->release({50, 25});
  EXPECT_EQ(column.row("confirm")->clicks, 0);

  // A press after the interval is the person's own.
  column.driver->click({50, 25});
  EXPECT_EQ(column.row("confirm")->clicks, 1);
  EXPECT_TRUE(column.row("confirm")->focused);
}

TEST(PressGuard, RowsMovedByTheWheelTakeAPressAtOnce) {
  Column column([](Column&) {});
  column.root->on_sync = [&column, moved = false](Box& root, StateDocument&) mutable {
    const bool scrolled = std::ranges::any_of(
        root.received, [](const Event& e) { return std::holds_alternative<Event::Scroll>(e.value); });
    if (scrolled && !moved) {
      moved = true;
      column.add_line(0, 26);
    }
  };
  column.driver->scroll({50, 60}, 0, 26);
  column.driver->advance(50ms);
  column.driver->click({50, 60});
  EXPECT_EQ(column.row("a")->clicks, 1);
}

} // namespace
