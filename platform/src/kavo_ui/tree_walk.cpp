#include "tree_walk.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace kavo_ui::tree {

namespace {

// Depth-first, pre-order; the visitor answers true to stop. The path holds
// the widget being visited last.
bool walk(Path& path, const std::function<bool(const Path&)>& visit) {
  if (visit(path)) {
    return true;
  }
  for (Widget* child : path.back()->children_mut()) {
    if (child == nullptr) {
      continue;
    }
    path.push_back(child);
    if (walk(path, visit)) {
      return true;
    }
    path.pop_back();
  }
  return false;
}

Path find_path(Widget& root, const std::function<bool(Widget&)>& matches) {
  Path path{&root};
  if (walk(path, [&](const Path& p) { return matches(*p.back()); })) {
    return path;
  }
  return {};
}

// A widget laid out to nothing is hidden (a part the arrangement left out):
// Tab must not land where the user cannot see.
struct Chain {
  std::vector<Widget*> widgets;
  // How many of the chain come before `from` in tree order, when it is in
  // the tree.
  std::optional<std::size_t> before_from;
};

Chain chain_around(Widget& root, const Widget* from) {
  Chain chain;
  Path path{&root};
  walk(path, [&](const Path& p) {
    Widget* w = p.back();
    if (w == from) {
      chain.before_from = chain.widgets.size();
    }
    Rect r = w->get_rect();
    if (w->is_focusable() && w->is_enabled() && r.width() > 0.0 && r.height() > 0.0) {
      chain.widgets.push_back(w);
    }
    return false;
  });
  return chain;
}

} // namespace

Path hit_path(Widget& root, Point point) {
  Path path{&root};
  Widget* node = &root;
  while (true) {
    auto clip = node->child_clip_rect();
    if (clip && !clip->contains(point)) {
      break;
    }
    auto children = node->children_mut();
    auto hit = std::find_if(children.rbegin(), children.rend(), [&](Widget* child) {
      return child != nullptr && child->get_rect().contains(point);
    });
    if (hit == children.rend()) {
      break;
    }
    node = *hit;
    path.push_back(node);
  }
  return path;
}

Path path_to(Widget& root, const Widget* target) {
  return find_path(root, [&](Widget& w) { return &w == target; });
}

Path focused_path(Widget& root) {
  return find_path(root, [](Widget& w) { return w.is_focused(); });
}

Path capture_wanting_path(Widget& root) {
  return find_path(root, [](Widget& w) { return w.wants_pointer_capture(); });
}

std::vector<Widget*> focus_chain(Widget& root) {
  return chain_around(root, nullptr).widgets;
}

std::vector<const Widget*> all_widgets(const Widget& root) {
  std::vector<const Widget*> out;
  std::function<void(const Widget&)> visit = [&](const Widget& w) {
    out.push_back(&w);
    for (const Widget* child : w.children()) {
      if (child != nullptr) {
        visit(*child);
      }
    }
  };
  visit(root);
  return out;
}

void focus_widget(Widget& root, Widget* target) {
  Path path{&root};
  walk(path, [&](const Path& p) {
    Widget* w = p.back();
    if (w != target && w->is_focused()) {
      w->set_focus(false);
    }
    return false;
  });
  if (target != nullptr && !target->is_focused()) {
    target->set_focus(true);
  }
}

void move_focus(Widget& root, bool backward, const Widget* from) {
  if (from == nullptr) {
    // A focused control that is disabled is not in the chain: Tab goes on
    // from where it stands.
    Path focused = focused_path(root);
    from = focused.empty() ? nullptr : focused.back();
  }
  Chain chain = chain_around(root, from);
  if (chain.widgets.empty()) {
    return;
  }
  auto n = static_cast<std::ptrdiff_t>(chain.widgets.size());
  auto current = std::find_if(chain.widgets.begin(), chain.widgets.end(), [](Widget* w) { return w->is_focused(); });
  std::ptrdiff_t next = 0;
  if (current != chain.widgets.end()) {
    auto at = current - chain.widgets.begin();
    next = backward ? at - 1 : at + 1;
  } else if (chain.before_from) {
    // `from` is not in the chain itself: the one after it stands at its slot.
    auto slot = static_cast<std::ptrdiff_t>(*chain.before_from);
    next = backward ? slot - 1 : slot;
  } else {
    next = backward ? n - 1 : 0;
  }
  focus_widget(root, chain.widgets[static_cast<std::size_t>((next % n + n) % n)]);
}

ControlIdentity identity_of(const Widget& widget) {
  auto record = widget.accessibility();
  return ControlIdentity{widget.id(), record ? record->action_address : std::nullopt};
}

Widget* find_control(Widget& root, const ControlIdentity& identity) {
  if (!identity.id && !identity.action_address) {
    return nullptr;
  }
  const auto matching = [&](auto matches) {
    std::vector<Widget*> found;
    Path path{&root};
    walk(path, [&](const Path& p) {
      if (matches(*p.back())) {
        found.push_back(p.back());
      }
      return false;
    });
    return found;
  };
  std::vector<Widget*> found;
  if (identity.action_address) {
    found = matching([&](const Widget& w) { return identity_of(w).action_address == identity.action_address; });
    if (found.size() > 1) {
      std::erase_if(found, [&](Widget* w) { return w->id() != identity.id; });
    }
  }
  if (found.empty() && identity.id) {
    // Also a control that lost its action where it now stands (an arrow
    // disabled at the end of its list) is found by its id.
    found = matching([&](const Widget& w) { return w.id() == identity.id; });
  }
  return found.size() == 1 ? found.front() : nullptr;
}

std::vector<const Widget*> as_route(const Path& path) {
  return {path.begin(), path.end()};
}

} // namespace kavo_ui::tree
