#pragma once
// How often a pane builds its page while the frames after an input run.

#include <kavo_ui/testing.hpp>
#include <widget/widget.hpp>

namespace kavo_test {

// The page a pane shows: its one child; none before the first build.
inline const kavo_ui::Widget* shown_page(const kavo_ui::Widget& pane) {
  const auto children = pane.children();
  return children.empty() ? nullptr : children.front();
}

// Runs a frame now, as after the input that changed something, then one
// frame at a time while one is due, and answers how many of them left a
// page other than the one before.
inline int pages_built(kavo_ui::testing::Driver& driver, const kavo_ui::Widget& pane) {
  const kavo_ui::Widget* page = shown_page(pane);
  int builds = 0;
  driver.run_frame();
  do {
    builds += shown_page(pane) != page ? 1 : 0;
    page = shown_page(pane);
  } while (driver.pump(1) > 0);
  return builds;
}

} // namespace kavo_test
