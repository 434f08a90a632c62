#pragma once
// Carries the page's open list across a page built anew, as the frame loop
// carries the focus: the control that replaced the one whose list was open
// (the same identity, still enabled) opens its list again, with the same
// option highlighted. A list the person closed, or whose control went, is
// forgotten, and stays closed when its control comes back.

#include <kavo_ui/open_list.hpp>
#include <kavo_ui/runtime.hpp>
#include <widget/widget.hpp>

#include <cstdint>
#include <optional>

namespace kavo_ui {

class OpenListKeeper {
public:
  // Before anything may build the page anew: the list open now, if any.
  // `last_mark` is the loop's count of widget marks, for a widget that has
  // none yet.
  void note(Widget& root, std::uint64_t& last_mark);
  // After a layout: opens the list again in the control that replaced the
  // one it was open in.
  void keep(Widget& root, std::uint64_t& last_mark);

private:
  struct Kept {
    ControlIdentity control;
    // The loop's mark of the widget the list was open in.
    std::uint64_t mark = 0;
    OpenList list;
  };
  std::optional<Kept> kept;
};

} // namespace kavo_ui
