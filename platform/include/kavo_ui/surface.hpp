#pragma once
// Where the frame loop gets its input and shows its frames: a window, or
// nothing at all (headless). The loop is written against this interface only;
// a window plugs in by implementing it.

#include <kavo_ui/clipboard.hpp>
#include <kavo_ui/color.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/records.hpp>
#include <kavo_ui/scene.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kavo_ui {

struct SurfaceSize {
  int width = 1280; // physical pixels
  int height = 800;
  double scale_factor = 1.0; // physical pixels per logical pixel
  friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

// What one wait brought.
struct SurfaceInput {
  std::vector<Event> events;
  bool resized = false;
  bool close_requested = false;
  // When the close was asked, where the surface knows (a signal may come
  // while a frame runs); none: when it is taken.
  std::optional<Instant> close_requested_at;
};

struct FrameInfo {
  SurfaceSize size;
  Color background;
  std::uint64_t number = 0; // 1 for the first frame
};

class Surface {
public:
  virtual ~Surface() = default;

  virtual SurfaceSize size() const = 0;
  // Blocks until input arrives, wake() is called or the deadline passes
  // (none: no deadline). A wake() that came before the call ends it at once.
  virtual SurfaceInput wait(std::optional<Instant> deadline) = 0;
  // Safe from any thread.
  virtual void wake() = 0;
  // Shows a frame drawn in logical pixels.
  virtual void present(const Scene& scene, const FrameInfo& frame) = 0;
  virtual void set_cursor(CursorIcon icon) = 0;
  // Shows the window in front of the others (mapped again, restored when
  // minimised, raised and activated); false when there is no window.
  virtual bool bring_to_front() { return false; }
  // Takes the window off the screen at once; nothing is shown any more, but
  // wait() and wake() go on working.
  virtual void close() {}
  // The clipboard the text fields copy to and paste from; none where there
  // is no clipboard.
  virtual Clipboard* clipboard() { return nullptr; }
};

// No window: frames are drawn and dropped. Input can still be pushed in from
// any thread (tests, the agent bridge).
class HeadlessSurface final : public Surface {
public:
  explicit HeadlessSurface(SurfaceSize size = {}) : current(size) {}

  SurfaceSize size() const override;
  SurfaceInput wait(std::optional<Instant> deadline) override;
  void wake() override;
  void present(const Scene& scene, const FrameInfo& frame) override;
  void set_cursor(CursorIcon icon) override;
  Clipboard* clipboard() override { return &own_clipboard; }
  void close() override;

  // Whether close() was called.
  bool closed() const;
  // What has arrived so far, without waiting; clears a pending wake.
  SurfaceInput take_input();
  void push_event(Event event);
  void resize(SurfaceSize size);
  void request_close();

  std::uint64_t presented() const;
  std::optional<CursorIcon> cursor() const;

private:
  mutable std::mutex lock;
  std::condition_variable changed;
  SurfaceSize current;
  SurfaceInput pending;
  bool woken = false;
  bool window_closed = false;
  std::uint64_t frames_presented = 0;
  std::optional<CursorIcon> shown_cursor;
  MemoryClipboard own_clipboard;
};

} // namespace kavo_ui
