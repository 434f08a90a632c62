#pragma once
// Holds the person's input from a page they did not ask for (an agent opened
// another section, or an agent's change rebuilt the page so that another
// control stands under the pointer). What they do just after it came was
// aimed at what they saw before, and a pause of a second is no sign that
// they saw the change: a press counts only once the pointer has moved since
// the page came, and a key only after the person's next pause. Input made
// before the page came, whenever a frame delivers it, was aimed at the page
// before and goes nowhere too.

#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>

#include <optional>

namespace kavo_ui {

class UnaskedPageHold {
public:
  enum class Holds : bool { presses, presses_and_keys };

  // A page the person did not ask for is shown from `at`, with the pointer
  // where it stands (logical pixels; none outside the window).
  void page_came(Instant at, std::optional<Point> pointer, Holds holds);
  // The person opened a page themselves: they aim at what they now see.
  void person_opened_page();
  // The pointer moved to the point (logical pixels) at the instant.
  void pointer_moved(std::optional<Point> to, Instant at);
  // Whether a press made at the instant goes nowhere.
  bool holds_press(Instant at) const;
  // The person gave input (a key, a press, typed text, a scroll) at the
  // instant, their last before it at `input_before`: a pause of theirs since
  // the page came ends the hold on keys.
  void person_acted(Instant at, std::optional<Instant> input_before);
  // Whether a key or typed text made at the instant goes nowhere.
  bool holds_key(Instant at) const;

private:
  // When the last page that holds each came.
  Instant presses_from{};
  Instant keys_from{};
  std::optional<Point> pointer_then;
  bool presses_held = false;
  bool keys_held = false;
};

} // namespace kavo_ui
