#pragma once
// Where the frame loop hands the control invocations it collects from the
// widget tree. The action road (action_road.hpp) resolves and runs them; the
// recording road keeps them for inspection.

#include <kavo_actions/control_invocation.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/records.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace kavo_ui {

class FrameLoop;
class Scene;
class TextRenderer;
struct Theme;

class InvocationRoad {
public:
  virtual ~InvocationRoad() = default;
  // One invocation taken from the tree in this frame, after sync.
  virtual void submit(kavo_actions::ControlInvocation invocation, FrameLoop& loop) = 0;
  // At the end of every frame: a road with operations in flight polls them
  // here and asks for another frame through the loop when it needs one.
  virtual void after_frame(FrameLoop& loop) { (void)loop; }
  // After each of the syncs the loop runs as the window closes (no frame is
  // drawn any more): the road carries on with what it took and answers
  // whether it needs another sync for it.
  virtual bool after_closing_sync(FrameLoop& loop) {
    (void)loop;
    return false;
  }
  // Drawn over the tree in every frame, in logical pixels, once the tree is
  // drawn.
  virtual void draw_overlay(FrameLoop& loop, Scene& scene, TextRenderer& text, const Theme& theme, Size logical) {
    (void)loop;
    (void)scene;
    (void)text;
    (void)theme;
    (void)logical;
  }
  // When the road wants a frame without anything else asking for one.
  virtual std::optional<Instant> next_wake_deadline() const { return std::nullopt; }
  // What the bound controls ask whether their action can be invoked now;
  // none leaves every control available.
  virtual std::unique_ptr<AvailabilityContext> availability(FrameLoop& loop) {
    (void)loop;
    return nullptr;
  }
  // Whether an operation ended since the last ask, so that what resolves
  // may have changed.
  virtual bool take_operation_ended() { return false; }
};

class RecordingInvocationRoad final : public InvocationRoad {
public:
  void submit(kavo_actions::ControlInvocation invocation, FrameLoop&) override {
    recorded.push_back(std::move(invocation));
  }

  std::vector<kavo_actions::ControlInvocation> recorded;
};

} // namespace kavo_ui
