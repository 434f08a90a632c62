#pragma once
// What a page shows, read from its widget tree: card titles, texts, and each
// dropdown's shown text (its choice, else its placeholder).

#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <widget/widget.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::testing {

inline std::string shown_choice(const kavo_ui::Dropdown& dropdown) {
  return dropdown.selected().value_or(dropdown.placeholder().value_or(""));
}

inline void collect_texts(const kavo_ui::Widget& widget, std::vector<std::string>& texts) {
  if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
    texts.push_back(*card->title());
  } else if (const auto* text = dynamic_cast<const kavo_ui::Text*>(&widget)) {
    texts.push_back(text->text());
  } else if (const auto* dropdown = dynamic_cast<const kavo_ui::Dropdown*>(&widget)) {
    texts.push_back(shown_choice(*dropdown));
  }
  for (const auto* child : widget.children()) {
    collect_texts(*child, texts);
  }
}

inline std::vector<std::string> page_texts(const kavo_ui::Widget& widget) {
  std::vector<std::string> texts;
  collect_texts(widget, texts);
  return texts;
}

inline void collect_dropdowns(kavo_ui::Widget& widget, std::vector<kavo_ui::Dropdown*>& found) {
  if (auto* dropdown = dynamic_cast<kavo_ui::Dropdown*>(&widget)) {
    found.push_back(dropdown);
  }
  for (auto* child : widget.children_mut()) {
    collect_dropdowns(*child, found);
  }
}

inline std::vector<kavo_ui::Dropdown*> dropdowns(kavo_ui::Widget& widget) {
  std::vector<kavo_ui::Dropdown*> found;
  collect_dropdowns(widget, found);
  return found;
}

inline std::vector<std::string> shown_choices(kavo_ui::Widget& widget) {
  std::vector<std::string> shown;
  for (const auto* dropdown : dropdowns(widget)) {
    shown.push_back(shown_choice(*dropdown));
  }
  return shown;
}

inline kavo_ui::Dropdown* dropdown_with_id(kavo_ui::Widget& widget, std::string_view id) {
  for (auto* dropdown : dropdowns(widget)) {
    if (dropdown->id() == id) {
      return dropdown;
    }
  }
  return nullptr;
}

} // namespace settings::panes::testing
