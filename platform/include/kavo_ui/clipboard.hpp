#pragma once
// The system clipboard as the text fields use it: the window's (X11 through
// SDL) or, without one, a clipboard of the process's own.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class Clipboard {
public:
  virtual ~Clipboard() = default;
  // The clipboard's text; none when it holds no text.
  virtual std::optional<std::string> text() = 0;
  virtual void set_text(std::string_view text) = 0;
};

// A clipboard kept in memory, for a loop without a window.
class MemoryClipboard final : public Clipboard {
public:
  std::optional<std::string> text() override {
    std::lock_guard guard(lock);
    return held;
  }
  void set_text(std::string_view text) override {
    std::lock_guard guard(lock);
    held = std::string(text);
  }

private:
  std::mutex lock;
  std::optional<std::string> held;
};

} // namespace kavo_ui
