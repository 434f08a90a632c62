#include "press_guard.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavo_ui {

namespace {

bool within_double_click_time(Instant earlier, Instant later) {
  return later.to_steady() - earlier.to_steady() < PressGuard::double_click_time;
}

bool seen(Instant shown, Instant replaced) {
  return replaced.to_steady() - shown.to_steady() >= PressGuard::sight_time;
}

// A control is its id and the name it shows: a button relabelled from "Add
// device" to "Approve …" under the pointer is another control to the person.
std::uint64_t control_hash(const Widget& w) {
  auto id = w.id();
  std::uint64_t hash = std::hash<std::string_view>{}(id ? std::string_view(*id) : w.type_name());
  if (auto record = w.accessibility(); record && record->name) {
    hash ^= std::hash<std::string>{}(*record->name) * 0x100000001B3ULL;
  }
  return hash;
}

std::uint64_t mixed(std::uint64_t hash, std::uint64_t nth) {
  std::uint64_t key = hash ^ (nth * 0x9E3779B97F4A7C15ULL + 0x7F4A7C15ULL);
  return key == 0 ? 1 : key;
}

} // namespace

std::vector<PressGuard::Place> PressGuard::places_of(const Widget& root) {
  std::vector<Place> places;
  std::unordered_map<std::uint64_t, std::uint64_t> seen;
  std::function<void(const Widget&, std::optional<Rect>)> visit = [&](const Widget& w, std::optional<Rect> clip) {
    Rect shown = clip ? w.get_rect().intersect(*clip) : w.get_rect();
    if (w.is_focusable() && shown.area() > 0.0) {
      std::uint64_t hash = control_hash(w);
      places.push_back(Place{mixed(hash, seen[hash]++), shown});
    }
    if (auto own = w.child_clip_rect()) {
      clip = clip ? own->intersect(*clip) : *own;
    }
    for (const Widget* child : w.children()) {
      if (child != nullptr) {
        visit(*child, clip);
      }
    }
  };
  visit(root, std::nullopt);
  return places;
}

std::uint64_t PressGuard::occupant(const std::vector<Place>& places, Point point) {
  // Later in tree order is drawn over and nested deeper.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    if (it->rect.contains(point)) {
      return it->key;
    }
  }
  return 0;
}

bool PressGuard::holds(const std::vector<Place>& places, std::uint64_t key) {
  for (const Place& place : places) {
    if (place.key == key) {
      return true;
    }
  }
  return false;
}

void PressGuard::record(const Widget& root, Instant at) {
  std::vector<Place> places = places_of(root);
  if (layouts.empty() || layouts.back().places != places) {
    layouts.push_back(Layout{at, std::move(places)});
  }
  while (layouts.size() >= 2 && !within_double_click_time(layouts[1].since, at)) {
    layouts.pop_front();
  }
}

void PressGuard::settle() {
  if (layouts.size() > 1) {
    layouts.erase(layouts.begin(), layouts.end() - 1);
  }
}

void PressGuard::replaced_unasked() {
  if (!layouts.empty()) {
    layouts.back().unasked = true;
  }
}

std::uint64_t PressGuard::occupant_at(Point point) const {
  return layouts.empty() ? 0 : occupant(layouts.back().places, point);
}

bool PressGuard::admits(Point point, Instant at) const {
  if (layouts.empty()) {
    return true;
  }
  const std::uint64_t aimed = occupant(layouts.back().places, point);
  if (aimed == 0) {
    return true;
  }
  for (std::size_t i = 0; i + 1 < layouts.size(); ++i) {
    // Layout i was on screen until the next one replaced it: before the
    // double-click time, or too briefly for anyone to aim at it.
    if (!within_double_click_time(layouts[i + 1].since, at) || !seen(layouts[i].since, layouts[i + 1].since)) {
      continue;
    }
    const std::uint64_t before = occupant(layouts[i].places, point);
    if (before == aimed) {
      continue;
    }
    // A control that appeared where nothing was takes the press (a page
    // just drawn); one that moved there, or replaced another, does not, nor
    // one of a page that came unasked.
    if (before == 0 && !holds(layouts[i].places, aimed) && !layouts[i + 1].unasked) {
      continue;
    }
    return false;
  }
  return true;
}

} // namespace kavo_ui
