// While the keyboard is in use, a page built anew without the focused
// control hands the focus to the control that took its place (a two-step
// button's confirmation), also when that control waits before it takes a
// press; Tab goes on from there. A control that went without a replacement
// hands it to its neighbour, which gives it on to a control that comes in
// the gone one's place a frame later, unless the person acted meanwhile. One
// focused by a click leaves the focus where it stood, and Tab goes on from
// that place. Driven through the test driver's manual clock.

#include "test_widgets.hpp"

#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using kavo_ui::test::Box;
using kavo_ui::testing::Driver;

// A column of focusable 100 × 40 controls, "a", "b" and "c", named by their
// ids, in a 400 × 300 window.
struct Page {
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
  Box* root = nullptr;
  std::unique_ptr<Driver> driver;

  Page() {
    auto box = std::make_unique<Box>("root", journal, test::fill_column());
    root = box.get();
    for (const char* name : {"a", "b", "c"}) {
      insert(name, root->kids.size());
    }
    driver = std::move(Driver::open(test::describe(std::move(box))).value());
    driver->pump();
  }

  Box& insert(const std::string& name, std::size_t at, bool enabled = true) {
    auto control = std::make_unique<Box>(name, journal, test::fixed(100, 40));
    control->focusable = true;
    control->given_id = name;
    control->enabled = enabled;
    Box& added = *control;
    root->kids.insert(root->kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(control));
    return added;
  }
  void remove(const std::string& name) {
    std::erase_if(root->kids, [&](const auto& kid) { return kid->name == name; });
  }
  // Every control built anew, as a pane builds its whole page.
  void rebuild_all() {
    std::vector<std::pair<std::string, bool>> controls;
    for (const auto& kid : root->kids) {
      controls.emplace_back(kid->name, kid->enabled);
    }
    root->kids.clear();
    for (const auto& [name, enabled] : controls) {
      insert(name, root->kids.size(), enabled);
    }
  }
  void show_change() {
    driver->loop().request_frame();
    driver->pump();
  }
  // The control with the focus; empty: none.
  std::string focused() const {
    for (const auto& kid : root->kids) {
      if (kid->focused) {
        return kid->name;
      }
    }
    return "";
  }
};

struct FocusCase {
  std::string name;
  // The page built again without the focused control.
  std::function<void(Page&)> change;
  // What the next frame adds; none: nothing.
  std::function<void(Page&)> later;
  std::string focused;
  std::string after_tab;
  // The control focused first.
  std::string start = "b";
  // Focused by a click rather than the keyboard.
  bool clicked = false;
  // What has the focus before `later` adds its control.
  std::string meanwhile = "c";
};

TEST(FocusPlace, TheControlThatTookTheFocusedOnesPlaceTakesTheFocus) {
  const std::vector<FocusCase> cases = {
      {"a confirmation in the button's place",
       [](Page& p) {
         p.remove("b");
         p.insert("b.confirm", 1);
       },
       nullptr,
       "b.confirm",
       "c"},
      {"two choices in its place, the first waiting before it takes a press",
       [](Page& p) {
         p.remove("b");
         p.insert("keep", 1, false);
         p.insert("revert", 2);
       },
       nullptr,
       "keep",
       "revert"},
      {"a whole page built anew around the confirmation",
       [](Page& p) {
         p.remove("b");
         p.insert("b.confirm", 1);
         p.rebuild_all();
       },
       nullptr,
       "b.confirm",
       "c"},
      {"a confirmation that comes a frame later",
       [](Page& p) { p.remove("b"); },
       [](Page& p) { p.insert("b.confirm", 1); },
       "b.confirm",
       "c"},
      {"nothing in its place: the neighbour after it", [](Page& p) { p.remove("b"); }, nullptr, "c", "a"},
      {"the last control gone: the neighbour before it", [](Page& p) { p.remove("c"); }, nullptr, "b", "a", "c"},
      {"a new control elsewhere is not in its place",
       [](Page& p) {
         p.remove("b");
         p.insert("d", 2);
       },
       nullptr,
       "c",
       "d"},
      {"a Cancel in the place of the button before it: the confirmation still takes the focus",
       [](Page& p) {
         p.remove("b");
         p.remove("c");
         p.insert("cancel", 1);
         p.insert("c.confirm", 2);
       },
       nullptr,
       "c.confirm",
       "a",
       "c"},
      {"the last control's confirmation",
       [](Page& p) {
         p.remove("c");
         p.insert("c.confirm", 2);
       },
       nullptr,
       "c.confirm",
       "a",
       "c"},
      {"focused by a click: the focus is not handed to what nobody looked at",
       [](Page& p) {
         p.remove("b");
         p.insert("b.confirm", 1);
       },
       nullptr,
       "",
       "b.confirm",
       "b",
       true},
      {"another page: nothing that stood after it stayed",
       [](Page& p) {
         p.remove("b");
         p.remove("c");
         p.insert("x", 1);
         p.insert("y", 2);
       },
       nullptr,
       "",
       "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    for (int tabs = 0; tabs < 3 && page.focused() != c.start; ++tabs) {
      if (c.clicked) {
        page.driver->click(Point{50, 60});
      } else {
        page.driver->key(KeyCode::Tab);
      }
    }
    ASSERT_EQ(page.focused(), c.start);

    c.change(page);
    page.show_change();
    if (c.later) {
      EXPECT_EQ(page.focused(), c.meanwhile);
      c.later(page);
      page.show_change();
    }
    EXPECT_EQ(page.focused(), c.focused);
    page.driver->key(KeyCode::Tab);
    EXPECT_EQ(page.focused(), c.after_tab);
  }
}

// The focus given to a gone control's neighbour stays there once the person
// acted: a confirmation that comes later in the gone one's place does not
// take it.
TEST(FocusPlace, AConfirmationThatComesAfterThePersonActedDoesNotTakeTheFocus) {
  Page page;
  for (int tabs = 0; tabs < 3 && page.focused() != "b"; ++tabs) {
    page.driver->key(KeyCode::Tab);
  }
  ASSERT_EQ(page.focused(), "b");
  page.remove("b");
  page.show_change();
  ASSERT_EQ(page.focused(), "c");
  page.driver->key(KeyCode::Tab, false, Modifiers{.shift = true});
  ASSERT_EQ(page.focused(), "a");

  page.insert("b.confirm", 1);
  page.show_change();
  EXPECT_EQ(page.focused(), "a");
}

} // namespace
