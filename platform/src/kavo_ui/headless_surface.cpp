/*
 * Stands in for a window by keeping input in memory and counting presented frames without drawing
 * them. Producers change the shared state under one mutex, then signal the condition variable on
 * which wait() sleeps. wait() and take_input() hand over all the gathered input as one batch.
 */
#include <kavo_ui/surface.hpp>

#include <utility>

namespace kavo_ui {

SurfaceSize HeadlessSurface::size() const {
  std::lock_guard guard(lock);
  return current;
}

SurfaceInput HeadlessSurface::wait(std::optional<Instant> deadline) {
  std::unique_lock guard(lock);
  // Tested under the lock, so input queued before the wait begins returns at once and a spurious
  // wakeup does not.
  auto ready = [&] { return woken || !pending.events.empty() || pending.resized || pending.close_requested; };
  if (deadline) {
    changed.wait_until(guard, deadline->to_steady(), ready);
  } else {
    changed.wait(guard, ready);
  }
  woken = false;
  // Also reached when the deadline passes, so the batch may be empty.
  return std::exchange(pending, {});
}

SurfaceInput HeadlessSurface::take_input() {
  std::lock_guard guard(lock);
  woken = false;
  return std::exchange(pending, {});
}

void HeadlessSurface::wake() {
  {
    std::lock_guard guard(lock);
    woken = true;
  }
  changed.notify_all();
}

void HeadlessSurface::present(const Scene&, const FrameInfo&) {
  std::lock_guard guard(lock);
  frames_presented += 1;
}

void HeadlessSurface::set_cursor(CursorIcon icon) {
  std::lock_guard guard(lock);
  shown_cursor = icon;
}

void HeadlessSurface::push_event(Event event) {
  {
    std::lock_guard guard(lock);
    pending.events.push_back(std::move(event));
  }
  changed.notify_all();
}

void HeadlessSurface::resize(SurfaceSize size) {
  {
    std::lock_guard guard(lock);
    current = size;
    // Repeated resizes before a take merge into one flag; size() gives the latest.
    pending.resized = true;
  }
  changed.notify_all();
}

void HeadlessSurface::request_close() {
  {
    std::lock_guard guard(lock);
    pending.close_requested = true;
    // Repeated requests in one batch keep the first one's time.
    if (!pending.close_requested_at) {
      pending.close_requested_at = Instant::now();
    }
  }
  changed.notify_all();
}

void HeadlessSurface::close() {
  std::lock_guard guard(lock);
  window_closed = true;
}

bool HeadlessSurface::closed() const {
  std::lock_guard guard(lock);
  return window_closed;
}

std::uint64_t HeadlessSurface::presented() const {
  std::lock_guard guard(lock);
  return frames_presented;
}

std::optional<CursorIcon> HeadlessSurface::cursor() const {
  std::lock_guard guard(lock);
  return shown_cursor;
}

} // namespace kavo_ui
