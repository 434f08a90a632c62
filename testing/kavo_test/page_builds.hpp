#pragma once
// How often a pane builds its page while the frames after an input run.

#include <kavo_ui/testing.hpp>
#include <widget/widget.hpp>

#include <memory>

namespace kavo_test {

// Runs a frame now, as after the input that changed something, then one
// frame at a time while one is due, and answers how many of them left a
// page other than the one before.
inline int pages_built(kavo_ui::testing::Driver& driver, const std::unique_ptr<kavo_ui::Widget>& content) {
  const kavo_ui::Widget* page = content.get();
  int builds = 0;
  driver.run_frame();
  do {
    builds += content.get() != page ? 1 : 0;
    page = content.get();
  } while (driver.pump(1) > 0);
  return builds;
}

} // namespace kavo_test
