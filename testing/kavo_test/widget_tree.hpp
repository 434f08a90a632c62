#pragma once
// Looks into a built widget tree: the texts a page shows, in order, and its
// widgets by type and id.

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <widget/widget.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_test {

// What page_texts reads besides card titles and texts.
struct PageTextKinds {
  bool button_labels = true;
  // Each dropdown's shown text: its choice, else its placeholder.
  bool dropdown_choices = false;
};

inline constexpr PageTextKinds without_buttons{false, false};

inline std::string shown_choice(const kavo_ui::Dropdown& dropdown) {
  return dropdown.selected().value_or(dropdown.placeholder().value_or(""));
}

inline void collect_page_texts(const kavo_ui::Widget& widget, PageTextKinds kinds, std::vector<std::string>& texts) {
  if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
    texts.push_back(*card->title());
  } else if (const auto* text = dynamic_cast<const kavo_ui::Text*>(&widget)) {
    texts.push_back(text->text());
  } else if (const auto* button = dynamic_cast<const kavo_ui::Button*>(&widget); button && kinds.button_labels) {
    texts.push_back(button->label());
  } else if (const auto* dropdown = dynamic_cast<const kavo_ui::Dropdown*>(&widget);
             dropdown && kinds.dropdown_choices) {
    texts.push_back(shown_choice(*dropdown));
  }
  for (const auto* child : widget.children()) {
    collect_page_texts(*child, kinds, texts);
  }
}

// Card titles, texts and the kinds asked for, depth first.
inline std::vector<std::string> page_texts(const kavo_ui::Widget& widget, PageTextKinds kinds = {}) {
  std::vector<std::string> texts;
  collect_page_texts(widget, kinds, texts);
  return texts;
}

inline bool shows(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The titles of the cards, depth first.
inline std::vector<std::string> card_titles(const kavo_ui::Widget& widget) {
  std::vector<std::string> titles;
  if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
    titles.push_back(*card->title());
  }
  for (const auto* child : widget.children()) {
    auto inner = card_titles(*child);
    titles.insert(titles.end(), inner.begin(), inner.end());
  }
  return titles;
}

// The first widget of the type whose id is `id` (any id when empty), depth
// first; null when none.
template <class W> W* find_widget(kavo_ui::Widget& widget, std::string_view id = {}) {
  if (auto* found = dynamic_cast<W*>(&widget); found != nullptr && (id.empty() || found->id() == id)) {
    return found;
  }
  for (auto* child : widget.children_mut()) {
    if (auto* found = find_widget<W>(*child, id)) {
      return found;
    }
  }
  return nullptr;
}

template <class W> const W* find_control(const kavo_ui::Widget& widget, std::string_view id) {
  if (const auto* found = dynamic_cast<const W*>(&widget); found != nullptr && found->id() == id) {
    return found;
  }
  for (const auto* child : widget.children()) {
    if (const auto* found = find_control<W>(*child, id)) {
      return found;
    }
  }
  return nullptr;
}

// Every widget of the type, depth first.
template <class W> std::vector<W*> find_all(kavo_ui::Widget& widget) {
  std::vector<W*> found;
  if (auto* match = dynamic_cast<W*>(&widget)) {
    found.push_back(match);
  }
  for (auto* child : widget.children_mut()) {
    auto below = find_all<W>(*child);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

} // namespace kavo_test
