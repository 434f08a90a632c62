#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// A 300-pixel view of a column of ten 100-pixel rows, the last a button.
struct ScrolledPage {
  Scrollable* scroll = nullptr;
  Button* last = nullptr;
  std::unique_ptr<Driven> tree;

  ScrolledPage() {
    Column rows;
    for (int i = 0; i < 9; ++i) {
      rows.push(boxed(Container().with_height(100)));
    }
    auto button = std::make_unique<Button>(Button("last", "Last").with_size(80, 100));
    last = button.get();
    rows.push(std::move(button));
    auto owned = std::make_unique<Scrollable>(boxed(std::move(rows)));
    scroll = owned.get();
    Container frame = Container::with_child(std::move(owned)).with_height(300);
    Column page;
    page.push(boxed(std::move(frame)));
    tree = std::make_unique<Driven>(boxed(std::move(page)));
  }
};

TEST(Scrollable, TheWheelScrollsWithinTheContent) {
  ScrolledPage p;
  EXPECT_EQ(p.scroll->get_rect().height(), 300.0);
  EXPECT_EQ(p.scroll->content_height(), 1000.0);
  EXPECT_EQ(p.scroll->max_offset(), 700.0);

  p.tree->driver->scroll(Point{100, 100}, 0, 120);
  EXPECT_EQ(p.scroll->offset(), 120.0);
  EXPECT_EQ(p.last->get_rect().y0, 900.0 - 120.0);

  p.tree->driver->scroll(Point{100, 100}, 0, 5000);
  EXPECT_EQ(p.scroll->offset(), 700.0);
  p.tree->driver->scroll(Point{100, 100}, 0, -5000);
  EXPECT_EQ(p.scroll->offset(), 0.0);
  // Outside the view the wheel does nothing.
  p.tree->driver->scroll(Point{100, 400}, 0, 120);
  EXPECT_EQ(p.scroll->offset(), 0.0);
}

TEST(Scrollable, DraggingTheThumbScrolls) {
  ScrolledPage p;
  Rect thumb = p.scroll->thumb_rect().value();
  EXPECT_EQ(thumb.height(), 90.0);
  Point grip = center(thumb);
  p.tree->driver->move_pointer(grip);
  p.tree->driver->press(grip);
  // The thumb travels 210 pixels for 700 of content.
  p.tree->driver->move_pointer(Point{grip.x, grip.y + 105});
  EXPECT_NEAR(p.scroll->offset(), 350.0, 1e-9);
  p.tree->driver->move_pointer(Point{grip.x, grip.y + 1000});
  p.tree->driver->release(Point{grip.x, grip.y + 1000});
  EXPECT_EQ(p.scroll->offset(), 700.0);
}

TEST(Scrollable, ShowsAWidgetThatTakesTheFocus) {
  ScrolledPage p;
  p.tree->driver->key(KeyCode::Tab);
  ASSERT_TRUE(p.last->is_focused());
  p.tree->driver->pump();
  EXPECT_EQ(p.scroll->offset(), 700.0);
  Rect shown = p.last->get_rect();
  EXPECT_GE(shown.y0, p.scroll->get_rect().y0);
  EXPECT_LE(shown.y1, p.scroll->get_rect().y1);
}

// Holds one widget that the test replaces, as a page is built anew.
class Rebuilt final : public Widget {
public:
  explicit Rebuilt(std::unique_ptr<Widget> first) : child(std::move(first)) {}

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override {
    return child->build_layout(tree, context, registry);
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    child->apply_layout(tree, node, x, y);
  }
  void sync(StateDocument& document, SyncContext& context) override { child->sync(document, context); }
  void
  draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override {
    child->draw_with_presence(scene, transform, text, theme, paint);
  }
  void handle_event(const Event& event, EventContext& context) override { forward_event(child_list(), event, context); }
  std::string_view type_name() const override { return "Rebuilt"; }
  Rect get_rect() const override { return child->get_rect(); }
  bool is_layout_dirty() const override { return child->is_layout_dirty(); }

  std::unique_ptr<Widget> child;

private:
  std::vector<Widget*> child_list() const override { return {child.get()}; }
};

// A 300-pixel view whose button stands half below the view's edge, from
// 280 to 320, with more rows below it.
struct HalfShownButton {
  Scrollable* scroll = nullptr;
  Rebuilt* slot = nullptr;
  std::unique_ptr<Driven> tree;

  HalfShownButton() {
    Column rows;
    rows.push(boxed(Container().with_height(280)));
    auto owned_slot = std::make_unique<Rebuilt>(made());
    slot = owned_slot.get();
    rows.push(std::move(owned_slot));
    rows.push(boxed(Container().with_height(400)));
    auto owned = std::make_unique<Scrollable>(boxed(std::move(rows)));
    scroll = owned.get();
    Column page;
    page.push(boxed(Container::with_child(std::move(owned)).with_height(300)));
    tree = std::make_unique<Driven>(boxed(std::move(page)));
  }

  static std::unique_ptr<Widget> made() { return boxed(Button("half", "Half").with_size(80, 40)); }
  Button& button() const { return dynamic_cast<Button&>(*slot->child); }
};

// The person aims at what they see: a press on a control partly out of view
// acts where it is, also when the press builds the page anew; only the
// keyboard's focus brings a control into view.
TEST(Scrollable, APressOnAControlPartlyOutOfViewScrollsNothing) {
  HalfShownButton p;
  ASSERT_EQ(p.button().get_rect().y0, 280.0);
  p.tree->driver->click(Point{40, 290});
  p.tree->driver->pump();
  ASSERT_TRUE(p.button().is_focused());
  EXPECT_EQ(p.scroll->offset(), 0.0);
  EXPECT_EQ(p.button().get_rect().y0, 280.0);

  p.slot->child = HalfShownButton::made();
  p.tree->driver->loop().request_frame();
  p.tree->driver->pump();
  ASSERT_TRUE(p.button().is_focused()) << "the focus follows the button built anew";
  EXPECT_EQ(p.scroll->offset(), 0.0);

  p.tree->driver->click(Point{40, 100});
  ASSERT_FALSE(p.button().is_focused());
  p.tree->driver->key(KeyCode::Tab);
  p.tree->driver->pump();
  ASSERT_TRUE(p.button().is_focused());
  EXPECT_LE(p.button().get_rect().y1, p.scroll->get_rect().y1) << "Tab to it shows it whole";
}

// A 300-pixel view of a gap whose height the test changes, five 40-pixel
// rows, a button and `rows_after` more rows.
struct ChangingPage {
  Scrollable* scroll = nullptr;
  Container* gap = nullptr;
  Button* used = nullptr;
  std::unique_ptr<Driven> tree;

  ChangingPage(double gap_height, int rows_after) {
    Column rows;
    auto owned_gap = std::make_unique<Container>(Container().with_height(gap_height));
    gap = owned_gap.get();
    rows.push(std::move(owned_gap));
    for (int i = 0; i < 5; ++i) {
      rows.push(boxed(Container().with_height(40)));
    }
    auto button = std::make_unique<Button>(Button("used", "Used").with_size(80, 40));
    used = button.get();
    rows.push(std::move(button));
    for (int i = 0; i < rows_after; ++i) {
      rows.push(boxed(Container().with_height(40)));
    }
    auto owned = std::make_unique<Scrollable>(boxed(std::move(rows)));
    scroll = owned.get();
    Column page;
    page.push(boxed(Container::with_child(std::move(owned)).with_height(300)));
    tree = std::make_unique<Driven>(boxed(std::move(page)));
  }

  // The content above the button changes height, as a page built anew does.
  void set_gap(double height) {
    gap->with_height(height);
    tree->frame();
  }
  void wheel(double by) { tree->driver->scroll(Point{100, 100}, 0, by); }
  double used_top() const { return used->get_rect().y0; }
};

TEST(Scrollable, TheUsedControlStaysWhenTheContentAboveItChanges) {
  ChangingPage p(300, 20);
  p.wheel(400);
  p.tree->driver->click(center(p.used->get_rect()));
  ASSERT_TRUE(p.used->is_focused());
  ASSERT_EQ(p.used_top(), 100.0);

  p.set_gap(380);
  EXPECT_EQ(p.used_top(), 100.0) << "content that grew above it";
  EXPECT_EQ(p.scroll->offset(), 480.0);
  p.set_gap(100);
  EXPECT_EQ(p.used_top(), 100.0) << "content that shrank above it";
  EXPECT_EQ(p.scroll->offset(), 200.0);

  // What the person scrolled is where they look from then on.
  p.wheel(-80);
  ASSERT_EQ(p.used_top(), 180.0);
  p.set_gap(160);
  EXPECT_EQ(p.used_top(), 180.0);

  // Content taller than the room above the control (a form it opened) is
  // shown, not scrolled out of sight: the view stays.
  ChangingPage opened(300, 20);
  opened.wheel(400);
  opened.tree->driver->click(center(opened.used->get_rect()));
  opened.set_gap(450);
  EXPECT_EQ(opened.scroll->offset(), 400.0);
  EXPECT_EQ(opened.used_top(), 250.0);

  // Without a used control the content moves as it changes.
  ChangingPage unused(300, 20);
  unused.wheel(400);
  unused.set_gap(400);
  EXPECT_EQ(unused.used_top(), 200.0);
  EXPECT_EQ(unused.scroll->offset(), 400.0);
}

// Where the view cannot scroll far enough it keeps blank room above or below
// the content. The person scrolling towards the content uses it up; it never
// grows by their scrolling.
TEST(Scrollable, BlankRoomKeepsTheUsedControlWhereScrollingCannot) {
  ChangingPage above(300, 20);
  above.wheel(250);
  above.tree->driver->click(center(above.used->get_rect()));
  ASSERT_EQ(above.used_top(), 250.0);
  above.set_gap(0);
  EXPECT_EQ(above.used_top(), 250.0);
  EXPECT_EQ(above.scroll->offset(), -50.0);
  above.wheel(-40);
  EXPECT_EQ(above.scroll->offset(), -50.0) << "no scrolling up into the room";
  above.wheel(30);
  EXPECT_EQ(above.used_top(), 220.0);
  above.wheel(100);
  EXPECT_EQ(above.scroll->offset(), 80.0);
  above.wheel(-200);
  EXPECT_EQ(above.scroll->offset(), 0.0) << "the room went";
  EXPECT_EQ(above.used_top(), 200.0);

  // A page shorter than the view grows above the button.
  ChangingPage below(0, 0);
  below.tree->driver->click(center(below.used->get_rect()));
  ASSERT_EQ(below.used_top(), 200.0);
  ASSERT_EQ(below.scroll->max_offset(), 0.0);
  below.set_gap(50);
  EXPECT_EQ(below.used_top(), 200.0);
  EXPECT_EQ(below.scroll->offset(), 50.0);
  below.wheel(-20);
  EXPECT_EQ(below.used_top(), 220.0);
  below.set_gap(0);
  EXPECT_EQ(below.used_top(), 220.0);
  EXPECT_EQ(below.scroll->offset(), -20.0);
}

// What a page built anew shows: a gap, a notice card with a button and a
// card of `form` fields when asked, five 40-pixel rows, the button "used"
// when there, `between` rows, the button "next" and twenty rows more.
struct PageShape {
  double gap = 300;
  bool notice = false;
  int form = 0;
  bool used = true;
  int between = 2;
};

class RebuiltPage : public ParentWidget {
public:
  explicit RebuiltPage(const PageShape& shape) : shape(&shape) { rebuild(); }

  void rebuild() {
    items.clear();
    item_nodes.clear();
    add_child(build());
  }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override {
    return build_parent_node(tree, context, registry, LayoutStyle::column());
  }
  std::string_view type_name() const override { return "RebuiltPage"; }

private:
  std::unique_ptr<Widget> build() const {
    const auto rows = [](Column& column, int count) {
      for (int i = 0; i < count; ++i) {
        column.push(boxed(Container().with_height(40)));
      }
    };
    Column page;
    page.push(boxed(Container().with_height(shape->gap)));
    if (shape->notice) {
      page.push(boxed(card_surface("Notice", boxed(Button("notice.retry", "Retry").with_size(80, 40)))));
    }
    if (shape->form > 0) {
      Column fields;
      for (int i = 0; i < shape->form; ++i) {
        fields.push(boxed(TextInput::local().with_id("field." + std::to_string(i))));
      }
      page.push(boxed(card_surface("Form", boxed(std::move(fields)))));
    }
    rows(page, 5);
    if (shape->used) {
      page.push(boxed(Button("used", "Used").with_size(80, 40)));
    }
    rows(page, shape->between);
    page.push(boxed(Button("next", "Next").with_size(80, 40)));
    rows(page, 20);
    return boxed(std::move(page));
  }

  const PageShape* shape;
};

// A 300-pixel view of a RebuiltPage.
struct RebuiltView {
  PageShape shape;
  RebuiltPage* page = nullptr;
  Scrollable* scroll = nullptr;
  std::unique_ptr<Driven> tree;

  RebuiltView() {
    auto owned_page = std::make_unique<RebuiltPage>(shape);
    page = owned_page.get();
    auto owned = std::make_unique<Scrollable>(std::move(owned_page));
    scroll = owned.get();
    Column frame;
    frame.push(boxed(Container::with_child(std::move(owned)).with_height(300)));
    tree = std::make_unique<Driven>(boxed(std::move(frame)));
  }

  const Widget* find(std::string_view id) const { return find_in(*scroll, id); }
  double top_of(std::string_view id) const { return find(id)->get_rect().y0; }
  void rebuild() {
    page->rebuild();
    tree->frame();
  }

private:
  static const Widget* find_in(const Widget& widget, std::string_view id) {
    for (const Widget* child : widget.children()) {
      if (child->id() == id) {
        return child;
      }
      if (const Widget* found = find_in(*child, id)) {
        return found;
      }
    }
    return nullptr;
  }
};

// A button that ends its own row takes its place with it: the control that
// was in view below it stays where it was, also through the next change.
TEST(Scrollable, WhenTheUsedControlGoesTheNearestOneBelowItStays) {
  RebuiltView v;
  v.tree->driver->scroll(Point{100, 100}, 0, 400);
  v.tree->driver->click(center(v.find("used")->get_rect()));
  ASSERT_TRUE(v.find("used")->is_focused());
  const double next = v.top_of("next");
  ASSERT_LT(next, 300.0) << "in view";

  v.shape.used = false;
  v.shape.between = 0;
  v.rebuild();
  ASSERT_EQ(v.find("used"), nullptr);
  EXPECT_EQ(v.top_of("next"), next);
  EXPECT_EQ(v.scroll->offset(), 280.0);

  v.shape.gap = 250;
  v.rebuild();
  EXPECT_EQ(v.top_of("next"), next) << "the control kept in its stead stays kept";

  // The control comes back and takes the focus again: the one kept in its
  // stead stays where it was once more.
  v.shape.used = true;
  v.rebuild();
  ASSERT_TRUE(v.find("used")->is_focused());
  EXPECT_EQ(v.top_of("next"), next);

  // Nothing in view below it: the content closes up.
  RebuiltView alone;
  alone.shape.between = 10;
  alone.rebuild();
  alone.tree->driver->scroll(Point{100, 100}, 0, 400);
  alone.tree->driver->click(center(alone.find("used")->get_rect()));
  ASSERT_GT(alone.top_of("next"), 300.0);
  alone.shape.used = false;
  alone.rebuild();
  EXPECT_EQ(alone.scroll->offset(), 400.0);

  // At the page's top the content closes up: no blank room above it.
  RebuiltView top;
  top.shape.gap = 0;
  top.rebuild();
  top.tree->driver->click(center(top.find("used")->get_rect()));
  const double next_at_top = top.top_of("next");
  top.shape.used = false;
  top.rebuild();
  EXPECT_EQ(top.scroll->offset(), 0.0);
  EXPECT_EQ(top.top_of("next"), next_at_top - 40.0);
}

// A form that appears above the used control (one it opened) comes into
// view with its heading, also where the room above the control would have
// held it right above the control. A notice is no form: the control stays.
TEST(Scrollable, AFormThatAppearsAboveTheUsedControlIsShownHeadingFirst) {
  RebuiltView v;
  v.shape.gap = 100;
  v.rebuild();
  v.tree->driver->scroll(Point{100, 100}, 0, 200);
  v.tree->driver->click(center(v.find("used")->get_rect()));
  const double used = v.top_of("used");
  ASSERT_EQ(used, 100.0);

  v.shape.form = 2;
  v.rebuild();
  v.tree->frame();
  const auto card_titled = [&](std::string_view title) -> const Card* {
    for (const Widget* child : v.scroll->child()->children().front()->children()) {
      if (const auto* found = dynamic_cast<const Card*>(child); found != nullptr && found->title() == title) {
        return found;
      }
    }
    return nullptr;
  };
  const auto* form = card_titled("Form");
  ASSERT_NE(form, nullptr);
  EXPECT_GE(form->get_rect().y0, v.scroll->get_rect().y0) << "the heading is in view";
  EXPECT_LT(form->get_rect().y0, v.scroll->get_rect().y0 + 20.0) << "scrolled no further than it needs";
  EXPECT_GT(v.top_of("used"), used);

  // A change that brings no new card keeps the control in place.
  v.tree->driver->scroll(Point{100, 100}, 0, 100);
  v.tree->driver->advance(std::chrono::seconds(1));
  v.tree->driver->click(center(v.find("used")->get_rect()));
  ASSERT_TRUE(v.find("used")->is_focused());
  const double clicked = v.top_of("used");
  v.shape.gap = 40;
  v.rebuild();
  EXPECT_EQ(v.top_of("used"), clicked);

  // A notice that comes above the view moves nothing in it.
  v.shape.notice = true;
  v.rebuild();
  EXPECT_EQ(v.top_of("used"), clicked);
  ASSERT_NE(card_titled("Notice"), nullptr);
  EXPECT_LT(card_titled("Notice")->get_rect().y1, v.scroll->get_rect().y0);
}

// A page built anew in a view of its own (the window replaces the page's
// whole frame) keeps the used control where the view before showed it.
TEST(Scrollable, AViewThatContinuesAnotherKeepsItsUsedControl) {
  Harness harness;
  const auto view_of = [](PageShape& shape, Scrollable*& scroll) {
    auto owned = std::make_unique<Scrollable>(std::make_unique<RebuiltPage>(shape));
    scroll = owned.get();
    return boxed(Column().push(boxed(Container::with_child(std::move(owned)).with_height(300))));
  };
  const auto used_in = [](Scrollable& scroll) {
    auto* page = scroll.child()->children_mut().front();
    for (Widget* child : page->children_mut()) {
      if (child->id() == "used") {
        return child;
      }
    }
    return static_cast<Widget*>(nullptr);
  };
  PageShape before_shape;
  Scrollable* before = nullptr;
  auto old_view = view_of(before_shape, before);
  harness.layout(*old_view, Size{400, 300});
  before->scroll_to(400);
  used_in(*before)->set_focus(true);
  harness.layout(*old_view, Size{400, 300});
  const double used = used_in(*before)->get_rect().y0;

  PageShape after_shape{.gap = 380};
  Scrollable* after = nullptr;
  auto new_view = view_of(after_shape, after);
  used_in(*after)->set_focus(true);
  after->continue_from(*before);
  harness.layout(*new_view, Size{400, 300});
  EXPECT_EQ(used_in(*after)->get_rect().y0, used);
  EXPECT_EQ(after->offset(), 480.0);
}

TEST(Scrollable, ClipsItsChildrenAndReportsItself) {
  ScrolledPage p;
  const Scene& scene = p.tree->driver->scene();
  EXPECT_EQ(scene.all<PushClipCommand>().size(), 1U);
  // Rows wholly below the view are not drawn.
  EXPECT_EQ(scene.all<TextCommand>().size(), 0U);
  EXPECT_EQ(p.scroll->as_any(), p.scroll);
  EXPECT_EQ(p.scroll->child_clip_rect(), p.scroll->get_rect());
  auto record = p.scroll->accessibility();
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->name || record->id || record->value || record->description);
}

} // namespace
