/*
 * Drives buttons through clicks, keys, action calls and resource operations, and checks what they
 * record, how large they grow and when they accept a press. OneButton and Confirmation each own a
 * driver with a single button in it and count its clicks through a handler. The size tests skip
 * the driver: they build the layout, apply it and draw into a scene by hand, with a measurer whose
 * widths can be worked out. The confirmation tests use a Slot whose child they swap or stop
 * drawing, and move a test clock to see when the wait of one second ends.
 */
#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// The handler captures this, so an object must stay where it was built; moving it would leave the
// button counting into the old one. The raw pointer is taken before the column takes ownership.
struct OneButton {
  Button* button = nullptr;
  int clicks = 0;
  std::unique_ptr<Driven> tree;

  explicit OneButton(Button made) {
    made.with_click_handler([this] { ++clicks; });
    auto owned = std::make_unique<Button>(std::move(made));
    button = owned.get();
    Column column;
    column.push(std::move(owned));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }
};

TEST(Button, APressRecordsTrueUnderItsKeyAndRunsItsHandler) {
  OneButton b(Button("settings.printers.refresh", "Refresh", "settings.printers.refresh"));
  b.tree->driver->click(center(b.button->get_rect()));
  EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(read_bool(b.tree->document(), "settings.printers.refresh"), true);

  // The pane consumes the flag; Enter presses the focused button again.
  ASSERT_TRUE(b.tree->document().put(ObjId::root(), "settings.printers.refresh", ScalarValue(false)));
  // No focus call is needed here: the click above left the button focused, and Enter goes to the
  // focused widget.
  b.tree->driver->key(KeyCode::Enter);
  EXPECT_EQ(b.clicks, 2);
  EXPECT_EQ(read_bool(b.tree->document(), "settings.printers.refresh"), true);
  // A held key repeats without pressing again.
  b.tree->driver->key(KeyCode::Enter, true);
  EXPECT_EQ(b.clicks, 2);
}

TEST(Button, AReleaseOutsideCancelsThePress) {
  OneButton b(Button("forget", "Forget", "network.forget"));
  Point inside = center(b.button->get_rect());
  b.tree->driver->move_pointer(inside);
  b.tree->driver->press(inside);
  EXPECT_TRUE(b.button->is_pressed());
  b.tree->driver->move_pointer(Point{600, 400});
  b.tree->driver->release(Point{600, 400});
  EXPECT_FALSE(b.button->is_pressed());
  EXPECT_EQ(b.clicks, 0);
  EXPECT_FALSE(read_bool(b.tree->document(), "network.forget"));
}

TEST(Button, ShowsThePointerInsideItsHalfOpenRectangle) {
  Harness h;
  Button button = Button("save", "Save").with_size(100, 32).with_tooltip("Save the provider");
  h.layout(button, Size{100, 32});
  EXPECT_EQ(button.cursor_icon_at(Point{0, 0}), CursorIcon::Pointer);
  EXPECT_EQ(button.cursor_icon_at(Point{99.9, 31.9}), CursorIcon::Pointer);
  EXPECT_FALSE(button.cursor_icon_at(Point{100, 10}));
  EXPECT_EQ(button.tooltip_at(Point{10, 10})->text, "Save the provider");
  EXPECT_EQ(button.id(), "save");
}

TEST(Button, AnInvocationOfItsControlRunsTheHandlerOfAPublishedButton) {
  int clicks = 0;
  // Without a control resource the button refuses the invocation even when the argument names its
  // own id.
  Button unpublished =
      Button("open-workspace-privacy", "Open current workspace access").with_click_handler([&] { ++clicks; });
  auto ignored = unpublished.invoke_resource_operation_v2(
      OperationClass::Effect, "kavo.ui.control.invoke", "\"open-workspace-privacy\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationNotHandled>(ignored.value));
  EXPECT_EQ(clicks, 0);

  kavo_actions::Resource control;
  // The resource id is the button's id after a kavo.control: prefix, while the argument is the
  // bare id as a quoted string.
  control.id = "kavo.control:open-workspace-privacy";
  Button button = std::move(unpublished).with_control_resource(control);
  auto done = button.invoke_resource_operation_v2(
      OperationClass::Effect, "kavo.ui.control.invoke", "\"open-workspace-privacy\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationCompleted>(done.value));
  EXPECT_EQ(clicks, 1);
  // Carrying out the invocation queues no new one.
  EXPECT_FALSE(button.take_control_invocation());

  auto other = button.invoke_resource_operation_v2(OperationClass::Effect, "kavo.ui.control.invoke", "\"other\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationNotHandled>(other.value));
  EXPECT_EQ(clicks, 1);
}

TEST(Button, ReportsItsNameAndActivation) {
  Button button = Button("about.identity-backup.button", "Create encrypted backup…").with_accessible_name("Backup");
  auto record = button.accessibility();
  EXPECT_EQ(record->name, "Backup");
  EXPECT_EQ(record->id, "about.identity-backup.button");
  EXPECT_TRUE(button.perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_FALSE(button.perform_action(WidgetAction{WidgetAction::Focus{}}, {}));
  EXPECT_FALSE(Button("x", "X").with_enabled(false).perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
}

TEST(Button, GrowsToHoldItsLabelAndDrawsItInside) {
  // 13 px labels advance 6.5 px a character times the text size, in lines
  // 1.2 times as tall.
  struct Case {
    std::string name;
    std::string label;
    // A fixed size can still grow. The natural width is the label plus 32 px: 32 characters at 6.5
    // make 208 + 32 = 240, yet 236 stays because the 208 px label fits in it. At scale 1.3 the
    // label needs 270.4, so the button takes 302.4.
    std::optional<Size> fixed;
    double text_scale;
    // Heights follow the line: at scale 1.3 a line is 13 * 1.3 * 1.2 = 20.28 px and the button
    // keeps its 32, while at 2.0 it is 31.2 px, and 10 px more gives 41.2.
    Size expected;
  };
  const std::vector<Case> cases = {
      {"a fixed size that holds its label stays", "Open current workspace app rules", Size{236, 40}, 1.0, {236, 40}},
      {"a fixed size takes the label's own size where the label does not fit it",
       "Open current workspace app rules",
       Size{236, 40},
       1.3,
       {32 * 8.45 + 32, 40}},
      {"a fixed size grows for a longer label",
       "Create encrypted backup of everything…",
       Size{236, 40},
       1.0,
       {38 * 6.5 + 32, 40}},
      {"a small fixed size that holds its label stays", "↑", Size{36, 34}, 1.3, {36, 34}},
      {"an unsized button keeps its height at a larger text size", "Remove…", std::nullopt, 1.3, {7 * 8.45 + 32, 32}},
      {"an unsized button grows taller for a very large text size", "Remove…", std::nullopt, 2.0, {7 * 13 + 32, 41.2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedAdvanceTextMeasurer plain;
    ScaledTextMeasurer scaled(plain);
    scaled.set_text_scale(c.text_scale);
    Button button("b", c.label);
    if (c.fixed) {
      button.with_size(c.fixed->width, c.fixed->height);
    }
    LayoutTree tree;
    WidgetRegistry registry;
    LayoutContext context(1.0F, scaled);
    // Start alignment keeps the column from stretching the button across its own width, so that
    // the width measured is the button's.
    Column column = Column().with_cross_alignment(Align::Start);
    column.push(boxed(std::move(button)));
    NodeId root = column.build_layout(tree, context, registry);
    ASSERT_TRUE(tree.compute_layout(root, Size{800, 600}, scaled).has_value());
    column.apply_layout(tree, root, 0, 0);
    Rect rect = column.children()[0]->get_rect();
    EXPECT_NEAR(rect.width(), c.expected.width, 1e-6);
    EXPECT_NEAR(rect.height(), c.expected.height, 1e-6);

    Scene scene;
    TextRenderer text(scene, scaled);
    column.draw(scene, Affine::identity(), text, Theme::dark(), PaintContext{});
    auto runs = scene.all<TextCommand>();
    ASSERT_EQ(runs.size(), 1U);
    // The drawn style must already carry the text scale, so it is measured with the plain
    // measurer; the scaled one would apply the scale twice.
    TextMetrics drawn = plain.measure(runs[0]->text, runs[0]->style);
    EXPECT_EQ(drawn.lines, 1U);
    EXPECT_GE(runs[0]->position.x, rect.x0);
    EXPECT_LE(runs[0]->position.x + drawn.width, rect.x1);
    EXPECT_GE(runs[0]->position.y, rect.y0);
    EXPECT_LE(runs[0]->position.y + drawn.height, rect.y1);
  }
}

// A button that knows the labels of its place is as wide with each of them,
// and its neighbour stays where it was whichever it shows; the label is
// drawn in its middle.
TEST(Button, ARelabelledButtonKeepsTheWidthOfItsWidestLabel) {
  constexpr std::array<std::string_view, 2> scan_labels = {"Find devices", "Stop discovery"};
  struct Case {
    std::string name;
    double text_scale;
    std::optional<Size> fixed;
  };
  const std::vector<Case> cases = {
      {"at the usual text size", 1.0, std::nullopt},
      {"at a larger text size", 1.6, std::nullopt},
      {"with a fixed size too small for the widest", 1.0, Size{80, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedAdvanceTextMeasurer plain;
    ScaledTextMeasurer scaled(plain);
    scaled.set_text_scale(c.text_scale);
    std::vector<Rect> buttons;
    std::vector<Rect> neighbours;
    // Less is not among the labels given to with_labels, yet it must come out as wide as the
    // widest of them.
    for (const auto label : {"Find devices", "Stop discovery", "Less"}) {
      Button button("scan", label);
      button.with_labels(scan_labels);
      if (c.fixed) {
        button.with_size(c.fixed->width, c.fixed->height);
      }
      LayoutTree tree;
      WidgetRegistry registry;
      LayoutContext context(1.0F, scaled);
      Row row;
      row.push(boxed(std::move(button)));
      row.push(boxed(Button("refresh", "Refresh")));
      NodeId root = row.build_layout(tree, context, registry);
      ASSERT_TRUE(tree.compute_layout(root, Size{800, 600}, scaled).has_value());
      row.apply_layout(tree, root, 0, 0);
      buttons.push_back(row.children()[0]->get_rect());
      neighbours.push_back(row.children()[1]->get_rect());

      Scene scene;
      TextRenderer text(scene, scaled);
      row.draw(scene, Affine::identity(), text, Theme::dark(), PaintContext{});
      const auto* run = scene.all<TextCommand>().front();
      const double drawn = plain.measure(run->text, run->style).width;
      EXPECT_NEAR(run->position.x - buttons.back().x0, buttons.back().x1 - (run->position.x + drawn), 1e-6)
          << label << " is drawn in the middle";
    }
    // Stop discovery has 14 characters: 14 * 6.5 + 32 = 123 px at the usual size and 14 * 10.4 +
    // 32 = 177.6 px at 1.6. The fixed 80 px gives way to 123 as well.
    const double widest = std::string_view("Stop discovery").size() * 6.5 * c.text_scale + 32;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_NEAR(buttons[i].width(), widest, 1e-6) << i;
      EXPECT_EQ(neighbours[i], neighbours.front()) << i;
    }
  }
}

// Holds one widget that a test replaces, as a pane builds its page anew.
class Slot final : public Widget {
public:
  explicit Slot(std::unique_ptr<Widget> first) : child(std::move(first)) {}

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override {
    // The child's own node is returned, without one for the slot, so apply_layout can hand the
    // same node straight on to the child.
    return child->build_layout(tree, context, registry);
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    child->apply_layout(tree, node, x, y);
  }
  void sync(StateDocument& document, SyncContext& context) override { child->sync(document, context); }
  // A child scrolled out of view is not drawn.
  void
  draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override {
    // Just the drawing stops. Layout, sync and events still reach the child, so it stays part of
    // the page, unlike a child that is replaced.
    if (!scrolled_away) {
      child->draw_with_presence(scene, transform, text, theme, paint);
    }
  }
  void handle_event(const Event& event, EventContext& context) override { forward_event(child_list(), event, context); }
  std::string_view type_name() const override { return "Slot"; }
  Rect get_rect() const override { return child->get_rect(); }

  std::unique_ptr<Widget> child;
  bool scrolled_away = false;

private:
  std::vector<Widget*> child_list() const override { return {child.get()}; }
};

// A confirmation alone in a window whose slow tick never comes: only the
// button's own wake runs a frame without input.
struct Confirmation {
  static constexpr const char* label = "Remove printer";

  Slot* slot = nullptr;
  int clicks = 0;
  std::unique_ptr<kavo_ui::testing::Driver> driver;

  Confirmation() {
    auto owned = std::make_unique<Slot>(made(label));
    slot = owned.get();
    LaunchDescription description;
    description.app_id = "so.kavo.widgets-test";
    // The holder is shared so that the lambda can be copied, which a captured unique_ptr would
    // prevent. The factory gives the widget away once; a second call would return null.
    auto holder = std::make_shared<std::unique_ptr<Widget>>(std::move(owned));
    description.app_factory = [holder] { return std::move(*holder); };
    kavo_ui::testing::DriverOptions options;
    options.size = SurfaceSize{640, 480, 1.0};
    options.loop.tick = std::chrono::hours(1);
    driver = std::move(kavo_ui::testing::Driver::open(std::move(description), std::move(options)).value());
    // This frame shows the button for the first time, so the wait starts here, and the tests that
    // need the moment shown read the clock straight afterwards.
    driver->run_frame();
  }

  std::unique_ptr<Button> made(std::string caption) {
    // The id is the same for each caption, so buttons made here differ by label alone. The handler
    // captures this, so a Confirmation must not be moved.
    return std::make_unique<Button>(Button("printers.confirm_remove.Home", std::move(caption))
                                        .with_click_handler([this] { ++clicks; })
                                        .arms_after_shown());
  }
  // The reference goes stale when the child is replaced, so callers fetch it anew. The cast throws
  // if the child is not a Button.
  Button& button() { return dynamic_cast<Button&>(*slot->child); }
  // The page is built anew with a button of the label.
  void rebuild(std::string caption) {
    slot->child = made(std::move(caption));
    // Swapping the pointer tells the loop nothing, so a frame has to be asked for before pumping.
    driver->loop().request_frame();
    driver->pump();
  }
  void click() { driver->click(center(button().get_rect())); }
  // The colour the label was last drawn in.
  Color label_color() const {
    for (const auto* run : driver->scene().all<TextCommand>()) {
      if (run->text == button_label()) {
        return run->color;
      }
    }
    return Color{};
  }
  std::string button_label() const { return dynamic_cast<const Button&>(*slot->child).label(); }
};

// A press or key is judged by when the person made it, not by the frame
// that delivers it: one made during the wait is dropped, also when a busy
// frame brings it after the wait, with or without a frame in between that
// made the button pressable; a batch takes only what came after the wait.
TEST(Button, AConfirmationTakesNoPressUntilItHasBeenOnScreenForASecond) {
  using namespace std::chrono_literals;
  enum class By : bool { pointer, key };
  struct Case {
    std::string name;
    // When each press was made, and when a frame delivers them all.
    std::vector<std::chrono::milliseconds> made;
    std::chrono::milliseconds delivered;
    By by;
    // Presses are weighed one by one: made at 900 ms and 1100 ms and brought at 1200 ms, the first
    // falls short of 1000 and the second counts, so taken is 1.
    int taken;
    // A frame ran at the end of the wait before they were delivered.
    bool frame_at_the_second = false;
  };
  const std::vector<Case> cases = {
      {"the second press of a slow double click", {450ms}, 450ms, By::pointer, 0},
      {"a press just before the second", {999ms}, 999ms, By::pointer, 0},
      {"a press once the second has passed", {1000ms}, 1000ms, By::pointer, 1},
      {"a press long after", {5000ms}, 5000ms, By::pointer, 1},
      {"a press at 0.9 s that a busy frame brings at 1.1 s", {900ms}, 1100ms, By::pointer, 0},
      {"the same after the frame that made it pressable", {900ms}, 1100ms, By::pointer, 0, true},
      {"Enter at 0.9 s brought at 1.1 s", {900ms}, 1100ms, By::key, 0, true},
      {"Enter at 1.05 s brought at 1.1 s", {1050ms}, 1100ms, By::key, 1},
      {"presses at 0.5 s and 0.9 s brought together at 1.2 s", {500ms, 900ms}, 1200ms, By::pointer, 0},
      {"presses at 0.9 s and 1.1 s brought together at 1.2 s", {900ms, 1100ms}, 1200ms, By::pointer, 1},
      {"Enter at 0.9 s and 1.1 s brought together at 1.2 s", {900ms, 1100ms}, 1200ms, By::key, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Confirmation confirmation;
    auto& driver = *confirmation.driver;
    const Instant shown = driver.clock().now();
    // Enter needs a focused button, and focus is set directly so that no extra click enters the
    // count of presses.
    confirmation.button().set_focus(c.by == By::key);
    if (c.frame_at_the_second) {
      driver.advance(1s);
      ASSERT_TRUE(confirmation.button().is_enabled());
    }
    for (const auto made : c.made) {
      if (c.by == By::key) {
        driver.queue_key(KeyCode::Enter, shown.after(made));
      } else {
        driver.queue_click(center(confirmation.button().get_rect()), shown.after(made));
      }
    }
    // The clock jumps without running a frame, unlike advance, so the queued events meet a single
    // late frame. The time is counted from shown, so an earlier advance of one second is not added
    // on top.
    driver.clock().set(shown.after(c.delivered));
    driver.pump();
    EXPECT_EQ(confirmation.clicks, c.taken);
    EXPECT_FALSE(confirmation.button().is_pressed());
  }
}

TEST(Button, AWaitingConfirmationLooksDisabledAndBecomesPressableByItself) {
  using namespace std::chrono_literals;
  Confirmation confirmation;
  const Instant shown = confirmation.driver->clock().now();
  EXPECT_FALSE(confirmation.button().is_enabled());
  EXPECT_FALSE(confirmation.button().accessibility()->focusable);
  const Color waiting = confirmation.label_color();
  EXPECT_EQ(confirmation.driver->loop().next_frame_time(), shown.after(1s)) << "the loop wakes for it";

  const auto frames = confirmation.driver->frames();
  // The first 999 ms run no frame, and the one more that completes the second runs exactly one, so
  // the wake is neither early nor repeated.
  confirmation.driver->advance(999ms);
  EXPECT_EQ(confirmation.driver->frames(), frames);
  confirmation.driver->advance(1ms);
  EXPECT_EQ(confirmation.driver->frames(), frames + 1) << "a frame without input";
  EXPECT_TRUE(confirmation.button().is_enabled());
  EXPECT_LT(waiting.a, confirmation.label_color().a) << "drawn dimmed while it waits";
  // The frame at 1 s was the last, and the next tick comes an hour after it, thus later than shown
  // plus one hour.
  EXPECT_GT(confirmation.driver->loop().next_frame_time(), shown.after(1h)) << "and nothing wakes the loop any more";
}

TEST(Button, TheTimeOnScreenCountsAcrossRebuildsOfTheSameButton) {
  using namespace std::chrono_literals;
  Confirmation confirmation;
  confirmation.driver->advance(500ms);
  confirmation.rebuild(Confirmation::label);
  // 500 ms before the rebuild and 500 ms after make the full second, though the new Button object
  // itself has existed for just half of it.
  confirmation.driver->advance(500ms);
  confirmation.click();
  EXPECT_EQ(confirmation.clicks, 1) << "the same button, built anew, waited its second";

  // Another label in the same place is another button to the person.
  confirmation.rebuild("Remove printer and its jobs");
  // The new label first shows at 1000 ms, so the click at 1500 ms is dropped and the one at 2000
  // ms is taken, which brings the count to 2.
  confirmation.driver->advance(500ms);
  confirmation.click();
  EXPECT_EQ(confirmation.clicks, 1);
  confirmation.driver->advance(500ms);
  confirmation.click();
  EXPECT_EQ(confirmation.clicks, 2);
}

// A confirmation scrolled out of view and back (also built anew meanwhile)
// has been on its page all along: its second counts from when it was first
// shown. One taken off the page and put back starts afresh.
TEST(Button, TheTimeOnScreenCountsFromWhenTheButtonWasFirstShown) {
  using namespace std::chrono_literals;
  struct Case {
    std::string name;
    std::function<void(Confirmation&)> away;
    bool taken_at_one_second;
  };
  const std::vector<Case> cases = {
      {"scrolled out of view and back", [](Confirmation& c) { c.slot->scrolled_away = true; }, true},
      {"built anew while out of view",
       [](Confirmation& c) {
         // Hidden before the rebuild, because rebuild pumps a frame and would otherwise draw the
         // new button.
         c.slot->scrolled_away = true;
         c.rebuild(Confirmation::label);
       },
       true},
      {"taken off the page and put back",
       [](Confirmation& c) { c.slot->child = std::make_unique<Button>("printers.pause.Home", "Pause"); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Confirmation confirmation;
    // 300 ms shown, 400 ms away and 300 ms back make 1000 ms since the first showing. The button
    // that was taken off the page returns at 700 ms, so by the click it has waited 300 ms at most.
    confirmation.driver->advance(300ms);
    c.away(confirmation);
    // A frame has to run while the button is away, or the loop would never see the page without
    // it.
    confirmation.driver->loop().request_frame();
    confirmation.driver->advance(400ms);
    confirmation.slot->scrolled_away = false;
    if (confirmation.button_label() != Confirmation::label) {
      confirmation.slot->child = confirmation.made(Confirmation::label);
    }
    confirmation.driver->loop().request_frame();
    confirmation.driver->advance(300ms);
    confirmation.click();
    EXPECT_EQ(confirmation.clicks, c.taken_at_one_second ? 1 : 0);
  }
}

} // namespace
