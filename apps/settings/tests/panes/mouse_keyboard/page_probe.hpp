#pragma once
// Looks into a built Mouse & Keyboard page: its texts in order, and its
// controls by id.

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <widget/widget.hpp>

#include <string>
#include <vector>

namespace mouse_keyboard_test {

// Card titles, texts and button labels, depth first.
inline void collect_texts(const kavo_ui::Widget& widget, std::vector<std::string>& texts) {
  if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
    texts.push_back(*card->title());
  } else if (const auto* text = dynamic_cast<const kavo_ui::Text*>(&widget)) {
    texts.push_back(text->text());
  } else if (const auto* button = dynamic_cast<const kavo_ui::Button*>(&widget)) {
    texts.push_back(button->label());
  }
  for (const auto* child : widget.children()) {
    collect_texts(*child, texts);
  }
}

inline std::vector<std::string> texts_of(const kavo_ui::Widget& widget) {
  std::vector<std::string> texts;
  collect_texts(widget, texts);
  return texts;
}

// The first widget of the type with the id, depth first; null when none.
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

// The first widget of the type anywhere below, depth first; null when none.
template <class W> W* find_widget(kavo_ui::Widget& widget) {
  if (auto* found = dynamic_cast<W*>(&widget)) {
    return found;
  }
  for (auto* child : widget.children_mut()) {
    if (auto* found = find_widget<W>(*child)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace mouse_keyboard_test
