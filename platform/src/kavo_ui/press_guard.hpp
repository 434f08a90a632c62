#pragma once
// Keeps a press where the person aimed it. A confirmation that appears where
// the button pressed first was, or a row that a status line pushes under the
// pointer, must not take the second press of a double click: a press reaches
// a control only when that control was under the point before the layout
// there last changed, or when the layout there has not changed for the
// double-click time. Anything else under a recently changed point swallows
// the press.
//
// The guard remembers where the controls (focusable widgets) were over the
// last double-click time: one list of places per layout that differs from
// the one before, so a still window costs one comparison per frame. Only a
// layout that stayed on screen long enough to be seen counts as one the
// person may have aimed at.

#include <kavo_ui/event.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>
#include <widget/widget.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

namespace kavo_ui {

class PressGuard {
public:
  static constexpr std::chrono::milliseconds double_click_time = kavo_ui::double_click_time;
  // A layout on screen for less than this is one nobody aimed at (the
  // frames that settle a page just opened).
  static constexpr std::chrono::milliseconds sight_time{100};

  // The controls as the layout of the frame at `at` placed them.
  void record(const Widget& root, Instant at);
  // The person changed the content themselves (a scroll, a resize, a page
  // they opened): they aim at what they now see, so the earlier places no
  // longer count.
  void settle();
  // The layout recorded last is of a page that replaced the one shown
  // without the person asking (an agent opened another section): nothing on
  // it was aimed at, not even a control where the page before had none.
  void replaced_unasked();
  // Whether a press at the point (logical pixels) at `at` may reach what the
  // last recorded layout shows there.
  bool admits(Point point, Instant at) const;
  // The control the last recorded layout shows at the point, by its key;
  // 0: none.
  std::uint64_t occupant_at(Point point) const;

private:
  // A control by its id and name and the how-many-th control of those it
  // is, in tree order, so a page built anew keeps its controls' keys while
  // two rows with one id stay apart.
  struct Place {
    std::uint64_t key = 0;
    Rect rect;
    friend bool operator==(const Place&, const Place&) = default;
  };
  struct Layout {
    Instant since;
    std::vector<Place> places;
    bool unasked = false;
  };

  static std::vector<Place> places_of(const Widget& root);
  // The topmost control at the point; none: 0.
  static std::uint64_t occupant(const std::vector<Place>& places, Point point);
  static bool holds(const std::vector<Place>& places, std::uint64_t key);

  // Oldest first; the last is the layout on screen. Layouts replaced before
  // the double-click time began are dropped, but for the one then showing.
  std::deque<Layout> layouts;
};

} // namespace kavo_ui
