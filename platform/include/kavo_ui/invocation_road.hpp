#pragma once
// Where the frame loop hands the control invocations it collects from the
// widget tree. The road that resolves and runs them plugs in here; until then
// a recording road keeps them for inspection.

#include <kavo_actions/control_invocation.hpp>

#include <vector>

namespace kavo_ui {

class FrameLoop;

class InvocationRoad {
public:
  virtual ~InvocationRoad() = default;
  // One invocation taken from the tree in this frame, after sync.
  virtual void submit(kavo_actions::ControlInvocation invocation, FrameLoop& loop) = 0;
  // At the end of every frame: a road with operations in flight polls them
  // here and asks for another frame through the loop when it needs one.
  virtual void after_frame(FrameLoop& loop) { (void)loop; }
};

class RecordingInvocationRoad final : public InvocationRoad {
public:
  void submit(kavo_actions::ControlInvocation invocation, FrameLoop&) override {
    recorded.push_back(std::move(invocation));
  }

  std::vector<kavo_actions::ControlInvocation> recorded;
};

} // namespace kavo_ui
