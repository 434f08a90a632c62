#pragma once
// A test driver for a widget tree: builds the root from a launch
// description, runs frames on a headless surface with a clock the test moves,
// injects input, and calls the resource-operation entry points. It needs no
// display and measures text with the fixed-advance measurer, so geometry
// never depends on fonts.

#include <kavo_ui/launch.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/surface.hpp>
#include <kavo_ui/text.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui::testing {

// Starts at a fixed instant and moves only when told; it bears no relation to
// the real monotonic clock, which may be ahead of it or behind.
class ManualClock final : public Clock {
public:
  static constexpr Instant default_start{1000, 0};

  explicit ManualClock(Instant start = default_start) : current(start) {}
  Instant now() const override { return current; }
  void advance(std::chrono::nanoseconds by);
  void set(Instant at) { current = at; }

private:
  Instant current;
};

struct DriverOptions {
  // Where the manual clock starts.
  Instant clock_start = ManualClock::default_start;
  // Physical size and scale factor; none: the description's default size.
  std::optional<SurfaceSize> size;
  FrameLoopOptions loop;
};

class Driver {
public:
  // Fails when the description gives no root widget.
  static std::expected<std::unique_ptr<Driver>, std::string> open(LaunchDescription description,
                                                                  DriverOptions options = {});
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  Widget& root() { return loop().root(); }
  App& app() { return loop().app(); }
  StateDocument& document() { return loop().document(); }
  FrameLoop& loop() { return *frame_loop; }
  HeadlessSurface& surface() { return headless; }
  ManualClock& clock() { return manual_clock; }
  // The recorded scene of the last frame.
  const Scene& scene() const { return frame_loop->scene(); }
  const FrameStats& stats() const { return frame_loop->stats(); }
  std::uint64_t frames() const { return frame_loop->stats().frames; }
  // The invocations the tree handed out, while the recording road is in place.
  const std::vector<kavo_actions::ControlInvocation>& invocations() const;

  // A frame now, due or not.
  void run_frame() { frame_loop->run_frame(); }
  // Runs frames while one is due at the clock's time (at most `limit`) and
  // answers how many ran. Input pushed into the surface is taken first; it
  // never waits, so a pump with nothing to do returns at once.
  std::size_t pump(std::size_t limit = 64);
  // Moves the clock, then pumps.
  std::size_t advance(std::chrono::nanoseconds by);

  // Input, in logical pixels; each queues the events and pumps.
  void move_pointer(Point at);
  void press(Point at, PointerButton button = PointerButton::Primary);
  void release(Point at, PointerButton button = PointerButton::Primary);
  void click(Point at, PointerButton button = PointerButton::Primary);
  void key(KeyCode key, bool repeat = false, Modifiers modifiers = {});
  void type_text(std::string text);
  void scroll(Point at, double delta_x, double delta_y);
  void pointer_leaves();
  // Any event as the surface would give it (physical pixels).
  void inject(Event event);
  // Input the person made at `made_at` that no frame has taken yet: queued
  // for the next frame, as a busy window leaves it waiting; nothing runs.
  // In logical pixels.
  void queue_move(Point at, Instant made_at);
  void queue_click(Point at, Instant made_at, PointerButton button = PointerButton::Primary);
  void queue_key(KeyCode key, Instant made_at, Modifiers modifiers = {});
  void queue_text(std::string text, Instant made_at);

  // The resource-operation entry points of the root, with the application
  // state document; no frame runs.
  static OperationTicket ticket(std::uint64_t number);
  StartOutcome
  start(OperationTicket ticket, OperationClass operation_class, std::string_view kind, std::string_view payload);
  OperationOutcome invoke(OperationClass operation_class, std::string_view kind, std::string_view payload);
  std::optional<CompletionRecord> poll(OperationTicket ticket, bool cancel = false);

  std::optional<CursorIcon> cursor() const { return headless.cursor(); }

private:
  Driver(const LaunchDescription& description, const DriverOptions& options);
  Point physical(Point logical) const;
  OperationExtra extra() { return OperationExtra{&document()}; }

  ManualClock manual_clock;
  FixedAdvanceTextMeasurer measurer;
  HeadlessSurface headless;
  std::unique_ptr<FrameLoop> frame_loop;
};

} // namespace kavo_ui::testing
