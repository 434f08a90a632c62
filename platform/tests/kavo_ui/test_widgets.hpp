/*
 * Gives tests a widget tree whose answers are public fields and whose frame steps leave a trace. A
 * test builds the tree, hands its root to describe, and then sets fields or callbacks between
 * frames to steer what happens next. The on_sync and on_build callbacks may reshape the tree
 * before a step visits the children; build_layout then fixes the node order that apply_layout
 * relies on, and apply_layout sets the rect that drawing and hit testing read. PageRoot adds a
 * one-time message to the loop during sync.
 */
#pragma once
// Small widgets for driving the frame loop in tests: a box with a fixed
// layout style that owns its children, forwards events along their route,
// notes every frame step in a shared journal, and answers what the test sets.

#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>
#include <widget/widget.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavo_ui::test {

using Journal = std::vector<std::string>;

// Only a box without children reacts to the primary button itself; one with children records the
// event and passes it on. The box owns its kids, so a raw pointer to one is good only until that
// kid is removed.
class Box : public Widget {
public:
  Box(std::string name, std::shared_ptr<Journal> journal, LayoutStyle style = {})
      : name(std::move(name)), journal(std::move(journal)), style(style) {}

  // Adds a child and answers it.
  Box& add(std::string child_name, LayoutStyle child_style = {}) {
    // The child shares this box's journal, so the steps of the whole tree form one sequence. The
    // reference stays valid when kids grows, because the vector moves the pointers and not the
    // boxes.
    kids.push_back(std::make_unique<Box>(std::move(child_name), journal, child_style));
    return *kids.back();
  }

  std::string name;
  std::shared_ptr<Journal> journal;
  LayoutStyle style;
  std::vector<std::unique_ptr<Box>> kids;
  // In window coordinates and logical pixels, as of the last apply_layout.
  Rect rect;

  std::vector<Event> received;
  double last_scale_factor = 0.0;
  int clicks = 0;
  bool pressed = false;
  bool capture_on_press = false;
  bool focusable = false;
  bool focused = false;
  bool enabled = true;
  // The id the box answers; none by default.
  std::optional<std::string> given_id;
  // While focused, takes every key press (a shortcut being recorded).
  bool takes_keys = false;
  bool wants_capture = false;
  std::optional<Instant> deadline;
  bool idle_sync = false;
  std::optional<CursorIcon> cursor;
  std::optional<ThemeOverride> override_theme;
  std::deque<kavo_actions::ControlInvocation> invocations;
  std::function<void(Box&, StateDocument&)> on_sync;
  std::function<void(Box&)> on_build;
  int syncs = 0;

  void sync(StateDocument& document, SyncContext& context) override {
    note("sync");
    ++syncs;
    // Runs before the loop over kids, so the callback may add or remove children without upsetting
    // the iteration, and new ones are synced in the same pass.
    if (on_sync) {
      on_sync(*this, document);
    }
    for (auto& kid : kids) {
      kid->sync(document, context);
    }
  }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override {
    note("build_layout");
    // Also ahead of the loop over kids: a child added here is laid out at once, though this pass's
    // sync has not visited it.
    if (on_build) {
      on_build(*this);
    }
    std::vector<NodeId> nodes;
    for (auto& kid : kids) {
      // Children come first because the parent node is made from their ids. The nodes keep the
      // order of kids, which lets apply_layout pair the two by index.
      nodes.push_back(kid->build_layout(tree, context, registry));
    }
    NodeId node = tree.new_with_children(style, nodes).value_or(NodeId{});
    registry.register_widget(node, this);
    return node;
  }

  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override {
    note("apply_layout");
    auto layout = tree.layout(node);
    // A layout location is relative to the parent, so the origin is added: a child at (0, 50) in a
    // parent at (10, 20) lands at (10, 70). Without a layout the rect is empty and sits at the
    // origin.
    rect = layout ? Rect::from_origin_size(Point{origin_x + layout->location.x, origin_y + layout->location.y},
                                           layout->size)
                  : Rect{origin_x, origin_y, origin_x, origin_y};
    auto children = tree.children(node);
    // Stops at the shorter list, since kids may have changed after the nodes were built.
    for (std::size_t i = 0; i < kids.size() && i < children.size(); ++i) {
      kids[i]->apply_layout(tree, children[i], rect.x0, rect.y0);
    }
  }

  void
  draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override {
    note("draw");
    scene.fill(transform, rect, Brush(focused ? theme.colors.accent : theme.colors.surface_raised));
    for (auto& kid : kids) {
      kid->draw_with_presence(scene, transform, text, theme, paint);
    }
  }

  void handle_event(const Event& event, EventContext& context) override {
    // Recorded before any decision, so received also holds events this box neither handles nor is
    // hit by.
    received.push_back(event);
    last_scale_factor = context.scale_factor();
    // Marking the key handled does not end the method; the event still goes to forward_event
    // below.
    if (takes_keys && focused && std::holds_alternative<Event::KeyPress>(event.value)) {
      context.set_handled();
    }
    if (const auto* b = std::get_if<Event::PointerButtonChange>(&event.value);
        b != nullptr && b->button == PointerButton::Primary && kids.empty()) {
      // Events carry physical pixels while rect is logical: at a scale of 2, a press at (100, 50)
      // is tested as (50, 25).
      Point p{b->position.x / context.scale_factor(), b->position.y / context.scale_factor()};
      if (b->pressed && rect.contains(p)) {
        pressed = true;
        context.set_handled();
        if (capture_on_press) {
          context.request_pointer_capture();
        }
      } else if (!b->pressed && pressed) {
        pressed = false;
        // A release outside the box ends the press and is still handled, but counts no click.
        clicks += rect.contains(p) ? 1 : 0;
        context.set_handled();
      }
    }
    std::vector<Widget*> children;
    for (auto& kid : kids) {
      children.push_back(kid.get());
    }
    forward_event(children, event, context);
  }

  std::vector<Widget*> child_list() const override {
    std::vector<Widget*> out;
    for (const auto& kid : kids) {
      out.push_back(kid.get());
    }
    return out;
  }

  std::string_view type_name() const override { return "Box"; }
  std::optional<std::string> id() const override { return given_id; }
  Rect get_rect() const override { return rect; }
  bool is_focusable() const override { return focusable; }
  bool is_enabled() const override { return enabled; }
  void set_focus(bool value) override { focused = value; }
  bool is_focused() const override { return focused; }
  bool wants_pointer_capture() const override { return wants_capture; }
  std::optional<CursorIcon> cursor_icon_at(Point point) const override {
    return rect.contains(point) ? cursor : std::nullopt;
  }
  std::optional<ThemeOverride> theme_override() const override { return override_theme; }
  bool needs_idle_sync() const override {
    // One box that wants idle syncs is enough to make its ancestors answer true.
    return idle_sync || std::ranges::any_of(kids, [](const auto& kid) { return kid->needs_idle_sync(); });
  }
  std::optional<Instant> next_wake_deadline() const override {
    // The earliest deadline of the subtree wins: with 5 s here and 3 s in a child the answer is 3
    // s, and with none anywhere it is empty.
    std::optional<Instant> soonest = deadline;
    for (const auto& kid : kids) {
      auto d = kid->next_wake_deadline();
      if (d && (!soonest || *d < *soonest)) {
        soonest = d;
      }
    }
    return soonest;
  }
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override {
    // Queued invocations leave one per call, oldest first; only an empty queue falls through to
    // the base class.
    if (!invocations.empty()) {
      auto first = std::move(invocations.front());
      invocations.pop_front();
      return first;
    }
    return Widget::take_control_invocation();
  }

  // The key events this box received.
  std::vector<Event::KeyPress> keys() const {
    std::vector<Event::KeyPress> out;
    for (const auto& e : received) {
      if (const auto* k = std::get_if<Event::KeyPress>(&e.value)) {
        out.push_back(*k);
      }
    }
    return out;
  }

  // Counts each move handed to this box, whether or not it lay inside rect.
  std::size_t count_moves() const {
    std::size_t n = 0;
    for (const auto& e : received) {
      n += std::holds_alternative<Event::PointerMove>(e.value) ? 1 : 0;
    }
    return n;
  }

private:
  // Entries read like "root:sync", so a test can check the order across boxes by name.
  void note(std::string_view step) { journal->push_back(name + ":" + std::string(step)); }
};

// A root that can tell the loop, in its sync, that the person opened the
// page it now shows (as a navigation does).
class PageRoot final : public Box {
public:
  using Box::Box;
  bool announce_page = false;

  void sync(StateDocument& document, SyncContext& context) override {
    Box::sync(document, context);
    // The exchange clears the flag, so one setting announces one page. Coming after Box::sync, it
    // also sees a flag that on_sync set in this same pass.
    if (std::exchange(announce_page, false)) {
      context.note_page_opened_by_person();
    }
  }
};

inline LayoutStyle fixed(double width, double height) {
  LayoutStyle s;
  s.width = Dimension::points(width);
  s.height = Dimension::points(height);
  return s;
}

inline LayoutStyle fill_column() {
  LayoutStyle s = LayoutStyle::column();
  s.width = Dimension::percent(100);
  s.height = Dimension::percent(100);
  return s;
}

// A launch description whose factory hands out the given root once.
inline LaunchDescription describe(std::unique_ptr<Widget> root) {
  LaunchDescription d;
  d.app_id = "so.kavo.test";
  // A lambda that captured the unique_ptr itself could not be copied. Copies of this one share the
  // holder, so a second call through whichever copy gives a null root.
  auto holder = std::make_shared<std::unique_ptr<Widget>>(std::move(root));
  d.app_factory = [holder] { return std::move(*holder); };
  d.default_window_size = [] { return WindowSize{400, 300}; };
  d.persistence = &persist::open;
  return d;
}

} // namespace kavo_ui::test
