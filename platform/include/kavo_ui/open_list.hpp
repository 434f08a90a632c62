#pragma once
// A control that opens a list over the page (a drop-down). A page built
// anew by work the person did not start (a worker's answer, a tone that
// ended) replaces the control with a new one of the same identity; the
// frame loop hands that one the list as it was, as it hands on the focus.

#include <cstddef>
#include <optional>
#include <string>

namespace kavo_ui {

// What an open list shows: the option the keyboard or pointer is on (by its
// text, as a rebuilt list may hold other options), and the first option in
// view.
struct OpenList {
  std::optional<std::string> highlighted;
  std::size_t first_visible = 0;
  friend bool operator==(const OpenList&, const OpenList&) = default;
};

class ListOpener {
public:
  // The list while it is open; none while closed.
  virtual std::optional<OpenList> open_list() const = 0;
  // Opens the list as it was: the same option highlighted when the list
  // still offers it. Answers whether it opened (a disabled control, or one
  // without options, stays closed).
  virtual bool reopen_list(const OpenList& list) = 0;

protected:
  ListOpener() = default;
  ListOpener(const ListOpener&) = default;
  ListOpener& operator=(const ListOpener&) = default;
  ~ListOpener() = default;
};

} // namespace kavo_ui
