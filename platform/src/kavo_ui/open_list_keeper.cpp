#include "open_list_keeper.hpp"

#include "tree_walk.hpp"

namespace kavo_ui {
namespace {

std::optional<OpenList> open_list_of(const Widget& widget) {
  const auto* list = dynamic_cast<const ListOpener*>(&widget);
  return list != nullptr ? list->open_list() : std::nullopt;
}

// An open list holds the pointer, so only the widget that wants it is asked.
Widget* open_list_control(Widget& root) {
  tree::Path wanting = tree::capture_wanting_path(root);
  return !wanting.empty() && open_list_of(*wanting.back()) ? wanting.back() : nullptr;
}

std::uint64_t mark_of(const Widget& widget, std::uint64_t& last_mark) {
  if (widget.loop_mark() == 0) {
    widget.set_loop_mark(++last_mark);
  }
  return widget.loop_mark();
}

} // namespace

void OpenListKeeper::note(Widget& root, std::uint64_t& last_mark) {
  if (Widget* open = open_list_control(root)) {
    kept = Kept{tree::identity_of(*open), mark_of(*open, last_mark), *open_list_of(*open)};
    return;
  }
  if (!kept) {
    return;
  }
  // The same widget, closed: the person closed it (a choice, Escape, a click
  // elsewhere).
  const Widget* same = tree::find_control(root, kept->control);
  if (same != nullptr && same->loop_mark() == kept->mark) {
    kept.reset();
  }
}

void OpenListKeeper::keep(Widget& root, std::uint64_t& last_mark) {
  if (!kept) {
    return;
  }
  Widget* found = tree::find_control(root, kept->control);
  if (found != nullptr && found->loop_mark() == kept->mark) {
    if (!open_list_of(*found)) {
      kept.reset();
    }
    return;
  }
  auto* list = found != nullptr ? dynamic_cast<ListOpener*>(found) : nullptr;
  if (list == nullptr || !list->reopen_list(kept->list)) {
    kept.reset();
    return;
  }
  kept->mark = mark_of(*found, last_mark);
}

} // namespace kavo_ui
