#pragma once
// Lays out, draws and feeds events to a widget tree the way the frame loop
// does, with the fixed-advance text measurer so geometry never depends on
// font metrics.

#include <widget/widget.hpp>

#include <kavo_ui/event.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <gtest/gtest.h>

namespace kavo_ui_test {

using namespace kavo_ui;

struct Harness {
  FixedAdvanceTextMeasurer measurer;
  LayoutTree tree;
  WidgetRegistry registry;
  Scene scene;
  Theme theme = Theme::dark();
  NodeId root_node;

  void layout(Widget& root, Size window) {
    tree.clear();
    registry.clear();
    LayoutContext context(1.0F, measurer);
    root_node = root.build_layout(tree, context, registry);
    auto computed = tree.compute_layout(root_node, window, measurer);
    ASSERT_TRUE(computed.has_value()) << computed.error().display();
    root.apply_layout(tree, root_node, 0.0, 0.0);
  }

  void draw(Widget& root) {
    scene.clear();
    TextRenderer text(scene, measurer);
    root.draw_with_presence(scene, Affine::identity(), text, theme, PaintContext{});
    root.draw_overlay(scene, Affine::identity(), text, theme, PaintContext{});
  }

  // The texts drawn, in order.
  std::vector<std::string> drawn_texts() const {
    std::vector<std::string> out;
    for (const auto* t : scene.all<TextCommand>()) {
      out.push_back(t->text);
    }
    return out;
  }

  static EventContext dispatch(Widget& root, Event event) {
    EventContext context;
    root.handle_event(event, context);
    return context;
  }
  static EventContext move_to(Widget& root, Point p) { return dispatch(root, Event{Event::PointerMove{p}}); }
  static EventContext press(Widget& root, Point p) {
    return dispatch(root, Event{Event::PointerButtonChange{PointerButton::Primary, true, p}});
  }
  static EventContext release(Widget& root, Point p) {
    return dispatch(root, Event{Event::PointerButtonChange{PointerButton::Primary, false, p}});
  }
  static void click(Widget& root, Point p) {
    move_to(root, p);
    press(root, p);
    release(root, p);
  }
};

// A widget tree driven by the frame loop's test driver: frames, routed
// events, focus on a press and Tab, the application state document.
struct Driven {
  std::unique_ptr<kavo_ui::testing::Driver> driver;

  explicit Driven(std::unique_ptr<Widget> root, SurfaceSize size = SurfaceSize{640, 480, 1.0}) {
    LaunchDescription description;
    description.app_id = "so.kavo.widgets-test";
    auto holder = std::make_shared<std::unique_ptr<Widget>>(std::move(root));
    description.app_factory = [holder] { return std::move(*holder); };
    kavo_ui::testing::DriverOptions options;
    options.size = size;
    auto opened = kavo_ui::testing::Driver::open(std::move(description), std::move(options));
    EXPECT_TRUE(opened.has_value());
    driver = std::move(*opened);
    driver->run_frame();
  }

  StateDocument& document() { return driver->document(); }
  void frame() { driver->run_frame(); }
};

inline Point center(const Rect& r) {
  return Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

} // namespace kavo_ui_test
