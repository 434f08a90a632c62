// The program the window test drives under a virtual X server: one window of
// 640 × 400 titled "Window Probe" holding a button, opened through the
// launcher as the settings program opens its own. Every input that reaches the root is told on
// standard output, one line each, for the test to read:
//   layout <width> <height>   (logical pixels, when it changes)
//   focus 1 | focus 0
//   clicked <count>
//   key <code> <repeat> <text>
//   text <text>
//   late <press|key> <milliseconds>   (how long before it was taken the
//                                      person made a press or a key)
// The button turns from blue to green on its first click.

#include <kavo_ui/accessibility.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <widget/widget.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace kavo_ui;

// The button's rectangle, in logical pixels.
constexpr Rect button{40, 40, 200, 100};

void tell(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

class ProbeRoot final : public Widget {
public:
  NodeId build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) override {
    LayoutStyle style;
    style.width = Dimension::percent(100);
    style.height = Dimension::percent(100);
    NodeId node = tree.new_leaf(style).value_or(NodeId{});
    registry.register_widget(node, this);
    return node;
  }

  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override {
    auto layout = tree.layout(node);
    if (!layout) {
      return;
    }
    Rect laid_out =
        Rect::from_origin_size(Point{origin_x + layout->location.x, origin_y + layout->location.y}, layout->size);
    if (laid_out != rect) {
      tell("layout " + std::to_string(std::lround(laid_out.width())) + " " +
           std::to_string(std::lround(laid_out.height())));
    }
    rect = laid_out;
  }

  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme&, const PaintContext&) override {
    scene.fill(transform, rect, Brush(Color::hex(0x202830)));
    scene.fill(transform, button, Brush(Color::hex(clicks == 0 ? 0x2060F0 : 0x20C040)));
    text.set_transform(transform);
    text.draw_text(clicks == 0 ? "Click me" : "Clicked", 16, Color::hex(0xFFFFFF), Point{button.x0 + 16, 58});
  }

  void handle_event(const Event& event, EventContext& context) override {
    if (const auto* b = std::get_if<Event::PointerButtonChange>(&event.value)) {
      if (b->pressed) {
        tell_lateness("press", context);
      }
      press(*b, context);
    } else if (const auto* key = std::get_if<Event::KeyPress>(&event.value)) {
      tell_lateness("key", context);
      tell("key " + std::to_string(static_cast<int>(key->key)) + " " + (key->repeat ? "1" : "0") + " " + key->text);
    } else if (const auto* typed = std::get_if<Event::TextInput>(&event.value)) {
      tell("text " + typed->text);
    } else if (const auto* focus = std::get_if<Event::WindowFocus>(&event.value)) {
      tell(focus->focused ? "focus 1" : "focus 0");
    }
  }

  std::optional<AccessibilityRecord> accessibility() const override {
    return AccessibilityRecord{}.with_name("Window Probe");
  }
  std::string_view type_name() const override { return "ProbeRoot"; }
  Rect get_rect() const override { return rect; }

private:
  static void tell_lateness(const std::string& what, const EventContext& context) {
    if (auto made = context.now()) {
      auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Instant::now().to_steady() - made->to_steady());
      tell("late " + what + " " + std::to_string(late.count()));
    }
  }

  void press(const Event::PointerButtonChange& change, EventContext& context) {
    if (change.button != PointerButton::Primary) {
      return;
    }
    double scale = context.scale_factor();
    bool inside = button.contains(Point{change.position.x / scale, change.position.y / scale});
    if (change.pressed) {
      pressed = inside;
    } else if (pressed && inside) {
      clicks += 1;
      tell("clicked " + std::to_string(clicks));
    }
    if (!change.pressed) {
      pressed = false;
    }
    context.set_handled();
  }

  Rect rect;
  bool pressed = false;
  int clicks = 0;
};

} // namespace

int main() {
  LaunchDescription description;
  description.app_id = "so.kavo.window-probe";
  description.app_factory = [] { return std::make_unique<ProbeRoot>(); };
  description.default_window_size = [] { return WindowSize{640, 400}; };
  description.persistence = &persist::open;
  launch::run_or_exit(std::move(description));
}
