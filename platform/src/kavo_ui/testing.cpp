/*
 * Runs an app's frame loop without a real window or real time, so that a test decides when input
 * arrives and when time passes. Driver::open builds the app and joins it to a headless surface and
 * a manual clock. Input then goes into the loop's queue as events, and pump runs the frames that
 * are due. The queue_ methods leave their events waiting for a later pump, while the other input
 * methods pump at once. Points are given in logical pixels and scaled on their way into an event.
 */
#include <kavo_ui/testing.hpp>

#include <limits>
#include <utility>

namespace kavo_ui::testing {

// The step is converted to the steady clock's own tick; where that is coarser than a nanosecond,
// the remainder is cut off.
void ManualClock::advance(std::chrono::nanoseconds by) {
  current =
      Instant::from_steady(current.to_steady() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(by));
}

Driver::Driver(const LaunchDescription& description, const DriverOptions& options)
    : manual_clock(options.clock_start), headless(options.size.value_or(launch::initial_size(description))) {
}

std::expected<std::unique_ptr<Driver>, std::string> Driver::open(LaunchDescription description, DriverOptions options) {
  // The driver exists before its loop, because the loop is handed the driver's own surface,
  // measurer and clock, which pump and advance work on later.
  std::unique_ptr<Driver> driver(new Driver(description, options));
  auto built = launch::build_app(description);
  if (!built) {
    // The driver without a loop is destroyed here. The other methods use frame_loop unchecked, so
    // only a complete driver may get out.
    return std::unexpected(built.error());
  }
  driver->frame_loop = std::make_unique<FrameLoop>(std::move(built->root),
                                                   std::move(built->app),
                                                   driver->headless,
                                                   driver->measurer,
                                                   driver->manual_clock,
                                                   std::move(options.loop));
  return driver;
}

Driver::~Driver() = default;

// The empty list is static because a reference is returned; it stands in when the loop's road is
// not a recording one.
const std::vector<kavo_actions::ControlInvocation>& Driver::invocations() const {
  static const std::vector<kavo_actions::ControlInvocation> none;
  const auto* recording = dynamic_cast<const RecordingInvocationRoad*>(&frame_loop->invocation_road());
  return recording == nullptr ? none : recording->recorded;
}

std::size_t Driver::pump(std::size_t limit) {
  // Whatever was pushed into the surface arrives as a window's input would.
  // Never wait: the manual clock has no relation to the real monotonic one.
  SurfaceInput input = headless.take_input();
  for (auto& event : input.events) {
    frame_loop->queue_event(std::move(event));
  }
  if (input.resized) {
    frame_loop->request_frame();
  }
  if (input.close_requested) {
    frame_loop->request_close();
  }
  std::size_t ran = 0;
  // A result equal to the limit can mean that more frames are still due. The limit also ends a run
  // in which each frame asks for another.
  while (ran < limit && frame_loop->run_frame_if_due()) {
    ++ran;
  }
  return ran;
}

// The clock moves first, so that frames which fall due by the new time run in this same call.
std::size_t Driver::advance(std::chrono::nanoseconds by) {
  manual_clock.advance(by);
  return pump();
}

// At a scale factor of 1.5 the logical point (10, 20) becomes (15, 30).
Point Driver::physical(Point logical) const {
  double scale = frame_loop->scale_factor();
  return Point{logical.x * scale, logical.y * scale};
}

void Driver::inject(Event event) {
  frame_loop->queue_event(std::move(event));
  pump();
}

// The instant is the one the input was made at, which may lie well before the frame that delivers
// it. A test can so queue input that predates a change of page.
void Driver::queue_move(Point at, Instant made_at) {
  frame_loop->queue_event(Event{Event::PointerMove{physical(at)}, made_at});
}

// Unlike click, this sends no move first, and the press and release share one instant.
void Driver::queue_click(Point at, Instant made_at, PointerButton button) {
  frame_loop->queue_event(Event{Event::PointerButtonChange{button, true, physical(at)}, made_at});
  frame_loop->queue_event(Event{Event::PointerButtonChange{button, false, physical(at)}, made_at});
}

void Driver::queue_key(KeyCode key, Instant made_at, Modifiers modifiers) {
  frame_loop->queue_event(Event{Event::KeyPress{key, false, modifiers, {}}, made_at});
}

void Driver::queue_text(std::string text, Instant made_at) {
  frame_loop->queue_event(Event{Event::TextInput{std::move(text)}, made_at});
}

void Driver::move_pointer(Point at) {
  inject(Event{Event::PointerMove{physical(at)}});
}

void Driver::press(Point at, PointerButton button) {
  inject(Event{Event::PointerButtonChange{button, true, physical(at)}});
}

void Driver::release(Point at, PointerButton button) {
  inject(Event{Event::PointerButtonChange{button, false, physical(at)}});
}

void Driver::click(Point at, PointerButton button) {
  // All three events are queued before any frame runs. Calling move_pointer, press and release in
  // turn would pump after each.
  frame_loop->queue_event(Event{Event::PointerMove{physical(at)}});
  frame_loop->queue_event(Event{Event::PointerButtonChange{button, true, physical(at)}});
  frame_loop->queue_event(Event{Event::PointerButtonChange{button, false, physical(at)}});
  pump();
}

void Driver::key(KeyCode key, bool repeat, Modifiers modifiers) {
  inject(Event{Event::KeyPress{key, repeat, modifiers, {}}});
}

void Driver::type_text(std::string text) {
  inject(Event{Event::TextInput{std::move(text)}});
}

void Driver::scroll(Point at, double delta_x, double delta_y) {
  // The distances are scaled like the point, so a scroll of 10 at a factor of 2 arrives as 20.
  Point p = physical(at);
  double scale = frame_loop->scale_factor();
  inject(Event{Event::Scroll{p, delta_x * scale, delta_y * scale}});
}

void Driver::pointer_leaves() {
  // Not-a-number marks a pointer that is nowhere: every ordered comparison with it is false. It
  // skips physical, since scaling would leave it as it is.
  double nan = std::numeric_limits<double>::quiet_NaN();
  inject(Event{Event::PointerMove{Point{nan, nan}}});
}

// Writes the number big-endian into the last eight bytes, so different numbers give different
// tickets: 258 puts 1 into bytes[14] and 2 into bytes[15].
OperationTicket Driver::ticket(std::uint64_t number) {
  OperationTicket t;
  for (std::size_t i = 0; i < 8; ++i) {
    t.bytes[15 - i] = static_cast<std::uint8_t>((number >> (8 * i)) & 0xFFU);
  }
  return t;
}

// Like invoke and poll, this goes straight to the root widget, past the event queue, and runs no
// frame; pump afterwards to run those that are due.
StartOutcome
Driver::start(OperationTicket ticket, OperationClass operation_class, std::string_view kind, std::string_view payload) {
  return root().start_resource_operation_with_document(ticket, operation_class, kind, payload, extra());
}

OperationOutcome Driver::invoke(OperationClass operation_class, std::string_view kind, std::string_view payload) {
  return root().invoke_resource_operation_v2(operation_class, kind, payload, extra());
}

std::optional<CompletionRecord> Driver::poll(OperationTicket ticket, bool cancel) {
  return root().poll_resource_operation(ticket, cancel, extra());
}

} // namespace kavo_ui::testing
