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

std::optional<PlacedControl> control_after_anchor(Widget& root, const FocusPlace& place) {
  const std::vector<PlacedControl> controls = controls_of(root);
  for (const ControlIdentity& earlier : place.before) {
    if (nameless(earlier)) {
      continue;
    }
    if (auto anchor = only_index(controls, earlier)) {
      if (*anchor + 1 < controls.size()) {
        return controls[*anchor + 1];
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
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
  auto found = control_after_anchor(root, place);
  return found ? found->widget : nullptr;
}

Widget* replacement_of(Widget& root, const FocusPlace& place) {
  auto found = control_after_anchor(root, place);
  if (!found || nameless(found->identity) || found->identity == place.control) {
    return nullptr;
  }
  const auto known = [&](const std::vector<ControlIdentity>& list) {
    return std::ranges::find(list, found->identity) != list.end();
  };
  return known(place.before) || known(place.after) ? nullptr : found->widget;
}

} // namespace kavo_ui::tree
