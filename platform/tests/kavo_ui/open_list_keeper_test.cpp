// An open list outlives a page built anew by work the person did not start,
// as the focus does, and only then.

#include "test_widgets.hpp"

#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;

// What the page shows of its one list.
struct Shown {
  std::vector<std::string> options;
  bool listed = true;
  bool enabled = true;
};

std::vector<std::string> twelve_options() {
  std::vector<std::string> options;
  for (int i = 1; i <= 12; ++i) {
    options.push_back("Option " + std::to_string(i));
  }
  return options;
}

// A page that builds its content anew when asked, at its next layout (as a
// pane does) or during its next sync (as a section change does).
class RebuiltPage final : public ParentWidget {
public:
  // The page shares Shown with the test and reads it at each build, so a change the test makes
  // shows up at the next rebuild and not before.
  explicit RebuiltPage(std::shared_ptr<Shown> shown) : shown(std::move(shown)) {}

  void rebuild_at_layout() { at_layout = true; }
  void rebuild_in_sync() { in_sync = true; }

  void sync(StateDocument& document, SyncContext& context) override {
    // Kept for build, which may run at layout, where no document is passed in. It is set before
    // the rebuild below, so that path finds it too.
    synced = &document;
    // The exchange clears the request as it reads it, so one request gives one rebuild.
    if (std::exchange(in_sync, false)) {
      build();
    }
    ParentWidget::sync(document, context);
  }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override {
    if (items.empty() || std::exchange(at_layout, false)) {
      build();
    }
    LayoutStyle style = LayoutStyle::column();
    style.width = Dimension::percent(100);
    style.height = Dimension::percent(100);
    return build_parent_node(tree, context, registry, style);
  }
  std::string_view type_name() const override { return "RebuiltPage"; }

private:
  void build() {
    // Destroys the old controls, so a Dropdown pointer taken before a rebuild may afterwards serve
    // only for comparing.
    items.clear();
    Column column;
    column.push(boxed(Container().with_height(20)));
    if (shown->listed) {
      column.push(boxed(Container::with_child(
                            boxed(Dropdown(shown->options, "choice").with_id("choice").with_enabled(shown->enabled)))
                            .with_width(220)));
    }
    add_child(boxed(std::move(column)));
    // The new controls show the document before they are drawn.
    if (synced != nullptr) {
      SyncContext context;
      items.back()->sync(*synced, context);
    }
  }

  std::shared_ptr<Shown> shown;
  StateDocument* synced = nullptr;
  bool at_layout = false;
  bool in_sync = false;
};

// Searches depth first, the widget itself before its children, and gives nullptr when the page was
// built without its list.
Dropdown* first_dropdown(Widget& widget) {
  if (auto* found = dynamic_cast<Dropdown*>(&widget)) {
    return found;
  }
  for (Widget* child : widget.children_mut()) {
    if (Dropdown* found = child != nullptr ? first_dropdown(*child) : nullptr) {
      return found;
    }
  }
  return nullptr;
}

class OpenLists : public ::testing::Test {
public:
  OpenLists() {
    auto root = std::make_unique<RebuiltPage>(shown);
    // Taken before the root moves into the description. The driver owns the page from then on, so
    // the pointer is good only while the driver lives.
    page = root.get();
    kavo_ui::testing::DriverOptions options;
    options.size = SurfaceSize{640, 480, 1.0};
    driver = std::move(Driver::open(test::describe(std::move(root)), std::move(options)).value());
    driver->pump();
  }

  Dropdown* list() { return first_dropdown(*page); }
  // Opens the list with a click and walks down to an index counted from 0, so 9 is "Option 10". A
  // list that opens with its highlight already past the index fails the last check. ASSERT leaves
  // only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void open_at(std::size_t highlighted) {
    driver->click(center(list()->get_rect()));
    ASSERT_TRUE(list()->is_open());
    while (list()->highlighted() < highlighted) {
      driver->key(KeyCode::ArrowDown);
    }
    ASSERT_EQ(list()->highlighted(), highlighted);
  }
  // A worker's answer builds the page anew: nothing the person did.
  void rebuilt() {
    page->rebuild_at_layout();
    driver->loop().request_frame();
    driver->pump();
  }
  static Point center(const Rect& r) { return Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

  std::shared_ptr<Shown> shown = std::make_shared<Shown>(Shown{twelve_options()});
  RebuiltPage* page = nullptr;
  std::unique_ptr<Driver> driver;
};

TEST_F(OpenLists, ARebuiltPageKeepsTheListOpenWithItsOptionHighlightedAndInView) {
  ASSERT_NO_FATAL_FAILURE(open_at(9));
  const Dropdown* before = list();
  // The place of one option stands for the scroll position: a list that jumped back to its top
  // would show index 2 elsewhere, or not at all.
  const auto first_in_view = before->option_rect(2);
  ASSERT_TRUE(first_in_view) << "the list scrolled to the ninth option";

  // Both ways to rebuild run on the same open list, so the second also shows that a list already
  // carried over once can be carried over again.
  for (const auto& rebuild : std::vector<std::function<void()>>{
           [&] { rebuilt(); },
           [&] {
             page->rebuild_in_sync();
             driver->loop().request_frame();
             driver->pump();
           },
       }) {
    before = list();
    rebuild();
    ASSERT_NE(list(), before) << "the page was built anew";
    ASSERT_TRUE(list()->is_open());
    EXPECT_EQ(list()->highlighted(), 9U);
    EXPECT_EQ(list()->option_rect(2), first_in_view) << "scrolled as it was, where it was";
    EXPECT_TRUE(list()->is_focused());
  }

  // The new list takes the keys and the click that chooses.
  driver->key(KeyCode::ArrowDown);
  EXPECT_EQ(list()->highlighted(), 10U);
  driver->click(center(*list()->option_rect(10)));
  EXPECT_FALSE(list()->is_open());
  EXPECT_EQ(list()->selected(), "Option 11");
  rebuilt();
  EXPECT_FALSE(list()->is_open()) << "a chosen option closed the list for good";
}

TEST_F(OpenLists, AListThatWasClosedOrLostItsControlStaysClosed) {
  struct Case {
    std::string name;
    // After the list opened: what closes it, or takes its control away.
    std::function<void(OpenLists&)> closing;
  };
  // The last two cases put the flag back after their own rebuild, so the rebuild in the loop makes
  // a usable list again, and that one must not spring open.
  const std::vector<Case> cases = {
      {"Escape", [](OpenLists& t) { t.driver->key(KeyCode::Escape); }},
      {"a click elsewhere",
       [](OpenLists& t) {
         t.driver->click(Point{600, 400});
       }},
      {"a page built without the list",
       [](OpenLists& t) {
         t.shown->listed = false;
         t.rebuilt();
         t.shown->listed = true;
       }},
      {"a page built with the list disabled",
       [](OpenLists& t) {
         t.shown->enabled = false;
         t.rebuilt();
         EXPECT_FALSE(t.list()->is_open());
         t.shown->enabled = true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one page, so each needs the list closed by the case before it.
    ASSERT_NO_FATAL_FAILURE(open_at(3));
    c.closing(*this);
    rebuilt();
    ASSERT_NE(list(), nullptr);
    EXPECT_FALSE(list()->is_open());
    // A second rebuild catches an open state that was merely kept back for later.
    rebuilt();
    EXPECT_FALSE(list()->is_open());
  }
}

TEST_F(OpenLists, AnOptionTheRebuiltListNoLongerOffersLeavesTheChosenOneHighlighted) {
  driver->click(center(list()->get_rect()));
  driver->click(center(*list()->option_rect(1)));
  ASSERT_EQ(list()->selected(), "Option 2");
  ASSERT_NO_FATAL_FAILURE(open_at(5));
  // Takes out "Option 6", the highlighted one. Index 5 still exists and is now "Option 7", so a
  // highlight carried over by index alone would land there; the expected one is index 1, the
  // chosen "Option 2".
  shown->options.erase(shown->options.begin() + 5);
  rebuilt();
  ASSERT_TRUE(list()->is_open());
  EXPECT_EQ(list()->highlighted(), 1U);
}

} // namespace
