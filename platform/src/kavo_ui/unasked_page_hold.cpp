#include "unasked_page_hold.hpp"

#include <kavo_ui/event.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {

namespace {

// A hand that rests on the mouse trembles: a move within the double-click
// distance is no aim taken anew.
bool moved_away(std::optional<Point> from, std::optional<Point> to) {
  if (!to) {
    return false;
  }
  if (!from) {
    return true;
  }
  return std::hypot(to->x - from->x, to->y - from->y) > double_click_distance;
}

} // namespace

void UnaskedPageHold::page_came(Instant at, std::optional<Point> pointer, Holds holds) {
  presses_from = at;
  pointer_then = pointer;
  presses_held = true;
  // A page rebuilt in place keeps the focus on its control: keys reach what
  // they were aimed at, and only a section that came takes them away.
  if (holds == Holds::presses_and_keys) {
    keys_from = at;
    keys_held = true;
  }
}

void UnaskedPageHold::person_opened_page() {
  presses_held = false;
  keys_held = false;
}

void UnaskedPageHold::pointer_moved(std::optional<Point> to, Instant at) {
  if (presses_held && at >= presses_from && moved_away(pointer_then, to)) {
    presses_held = false;
  }
}

bool UnaskedPageHold::holds_press(Instant at) const {
  return presses_held || at < presses_from;
}

void UnaskedPageHold::person_acted(Instant at, std::optional<Instant> input_before) {
  const Instant quiet_since = input_before ? std::max(*input_before, keys_from) : keys_from;
  if (keys_held && at >= quiet_since.after(person_pause)) {
    keys_held = false;
  }
}

bool UnaskedPageHold::holds_key(Instant at) const {
  return keys_held || at < keys_from;
}

} // namespace kavo_ui
