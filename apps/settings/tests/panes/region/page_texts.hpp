#pragma once
// What a Region & Formats page shows, read from its widget tree: card
// titles, texts, and each dropdown's shown text (its choice, else its
// placeholder).

#include <kavo_test/widget_tree.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::testing {

inline constexpr kavo_test::PageTextKinds region_text_kinds{false, true};

inline std::vector<std::string> page_texts(const kavo_ui::Widget& widget) {
  return kavo_test::page_texts(widget, region_text_kinds);
}

inline std::vector<kavo_ui::Dropdown*> dropdowns(kavo_ui::Widget& widget) {
  return kavo_test::find_all<kavo_ui::Dropdown>(widget);
}

inline std::vector<std::string> shown_choices(kavo_ui::Widget& widget) {
  std::vector<std::string> shown;
  for (const auto* dropdown : dropdowns(widget)) {
    shown.push_back(kavo_test::shown_choice(*dropdown));
  }
  return shown;
}

inline kavo_ui::Dropdown* dropdown_with_id(kavo_ui::Widget& widget, std::string_view id) {
  return kavo_test::find_widget<kavo_ui::Dropdown>(widget, id);
}

} // namespace settings::panes::testing
