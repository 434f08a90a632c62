#include "focus_place.hpp"

#include "tree_walk.hpp"

#include <algorithm>
#include <functional>

namespace kavo_ui::tree {

namespace {

struct PlacedControl {
  Widget* widget = nullptr;
  ControlIdentity identity;
};

// Every focusable widget in tree order, whether or not it takes input now:
// a confirmation that waits before it takes a press is a control already.
std::vector<PlacedControl> controls_of(Widget& root) {
  std::vector<PlacedControl> controls;
  std::function<void(Widget&)> visit = [&](Widget& w) {
    if (w.is_focusable()) {
      controls.push_back(PlacedControl{&w, identity_of(w)});
    }
    for (Widget* child : w.children_mut()) {
      if (child != nullptr) {
        visit(*child);
      }
    }
  };
  visit(root);
  return controls;
}

// A control with neither id nor action cannot be told from another.
bool nameless(const ControlIdentity& identity) {
  return !identity.id && !identity.action_address;
}

// The index of the one control with the identity; none when no control or
// several have it.
std::optional<std::size_t> only_index(const std::vector<PlacedControl>& controls, const ControlIdentity& identity) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].identity == identity) {
      if (found) {
        return std::nullopt;
      }
      found = i;
    }
  }
  return found;
}

// The nearest of the listed controls that the tree holds once: its index
// among the tree's controls and how many listed ones came before it.
struct Held {
  std::size_t index = 0;
  std::size_t skipped = 0;
};
std::optional<Held> nearest_held_of(const std::vector<PlacedControl>& controls,
                                    const std::vector<ControlIdentity>& listed) {
  for (std::size_t nth = 0; nth < listed.size(); ++nth) {
    if (nameless(listed[nth])) {
      continue;
    }
    if (auto at = only_index(controls, listed[nth])) {
      return Held{*at, nth};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> nearest_held(const std::vector<PlacedControl>& controls,
                                        const std::vector<ControlIdentity>& listed) {
  auto held = nearest_held_of(controls, listed);
  return held ? std::optional(held->index) : std::nullopt;
}

// Where the place's control stood: the index after the nearest earlier
// control the tree still holds.
std::optional<std::size_t> index_at(const std::vector<PlacedControl>& controls, const FocusPlace& place) {
  auto anchor = nearest_held(controls, place.before);
  if (!anchor) {
    return std::nullopt;
  }
  return *anchor + 1;
}

} // namespace

FocusPlace focus_place(Widget& root, const Widget& focused) {
  FocusPlace place;
  place.control = identity_of(focused);
  const std::vector<PlacedControl> controls = controls_of(root);
  auto at = std::ranges::find(controls, &focused, &PlacedControl::widget);
  for (auto it = controls.begin(); it != at; ++it) {
    place.before.push_back(it->identity);
  }
  std::ranges::reverse(place.before);
  if (at != controls.end()) {
    for (auto it = std::next(at); it != controls.end(); ++it) {
      place.after.push_back(it->identity);
    }
  }
  return place;
}

Widget* control_at(Widget& root, const FocusPlace& place) {
  const std::vector<PlacedControl> controls = controls_of(root);
  auto at = index_at(controls, place);
  return at && *at < controls.size() ? controls[*at].widget : nullptr;
}

// Only before a control that stood after the focused one and stayed, when
// any stood after it: a page replaced whole (another section shown) has
// nothing in the focused control's place. The controls that went with it
// just before it (a "Use" that gave way to Cancel) count: so many new ones
// come before its own replacement.
Widget* replacement_of(Widget& root, const FocusPlace& place) {
  const std::vector<PlacedControl> controls = controls_of(root);
  auto anchor = nearest_held_of(controls, place.before);
  if (!anchor || anchor->index + 1 >= controls.size()) {
    return nullptr;
  }
  const std::size_t at = anchor->index + 1;
  std::size_t end = controls.size();
  if (!place.after.empty()) {
    auto next = nearest_held(controls, place.after);
    if (!next || at >= *next) {
      return nullptr;
    }
    end = *next;
  }
  const auto is_new = [&](std::size_t index) {
    const ControlIdentity& found = controls[index].identity;
    const auto known = [&](const std::vector<ControlIdentity>& list) {
      return std::ranges::find(list, found) != list.end();
    };
    return !nameless(found) && found != place.control && !known(place.before) && !known(place.after);
  };
  const std::size_t own = at + std::min(anchor->skipped, end - at - 1);
  if (is_new(own)) {
    return controls[own].widget;
  }
  return is_new(at) ? controls[at].widget : nullptr;
}

Successor successor_of(Widget& root, const FocusPlace& place) {
  if (Widget* replaced = replacement_of(root, place)) {
    return Successor{replaced, true};
  }
  const std::vector<PlacedControl> controls = controls_of(root);
  auto neighbour = place.after.empty() ? nearest_held(controls, place.before) : nearest_held(controls, place.after);
  return neighbour ? Successor{controls[*neighbour].widget, false} : Successor{};
}

} // namespace kavo_ui::tree
