#pragma once
// Small builders the Network page's cards share: buttons, switches, choices,
// entries bound to the document, and rows with a Spacer where none stands.

#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::network_widgets {

template <class... Boxes> std::vector<WidgetBox> widgets(Boxes... items) {
  std::vector<WidgetBox> list;
  (list.push_back(std::move(items)), ...);
  return list;
}

// `labels`: every label the button shows in turn, whose widest it keeps.
inline WidgetBox
button(std::string id, std::string_view label, std::string_view key, std::span<const std::string_view> labels = {}) {
  return kavo_ui::boxed(kavo_ui::Button(std::move(id), std::string(label), std::string(key)).with_labels(labels));
}

// A button that waits, disabled, while the work it started runs.
inline WidgetBox waiting_button(bool running, std::string id, std::string_view label, std::string_view key) {
  return kavo_ui::boxed(kavo_ui::Button(std::move(id), std::string(label), std::string(key)).with_enabled(!running));
}

// Switches, choices and entries without a widget id of their own take their
// key as one: the toolkit's default id is the same for all of a kind, and
// the window follows a rebuilt control by its id.

// A switch that waits, disabled, while the change it asked for runs.
inline WidgetBox waiting_toggle(bool running, std::string id, std::string_view key) {
  return kavo_ui::boxed(kavo_ui::Toggle(std::move(id), std::string(key)).with_id(key).with_enabled(!running));
}

inline WidgetBox toggle(std::string id, std::string_view key) {
  return kavo_ui::boxed(kavo_ui::Toggle(std::move(id), std::string(key)).with_id(key));
}

inline WidgetBox choice(std::vector<std::string> options, std::string_view key, std::string_view placeholder) {
  return kavo_ui::boxed(
      kavo_ui::Dropdown(std::move(options), std::string(key)).with_placeholder(placeholder).with_id(key));
}

// An entry whose text goes to `key`; its widget id is `key` when `id` is empty.
inline WidgetBox entry(std::string_view id, std::string_view key, std::string_view placeholder) {
  kavo_ui::TextInput input;
  input.with_id(id.empty() ? key : id);
  input.with_on_change_path(key).with_placeholder(placeholder);
  return kavo_ui::boxed(std::move(input));
}

// Row [A, B, …] with the toolkit's default Spacer where `nullptr` stands.
inline WidgetBox row(std::vector<WidgetBox> items) {
  kavo_ui::Row built;
  for (auto& item : items) {
    built.push(item ? std::move(item) : kavo_ui::boxed(kavo_ui::Spacer()));
  }
  return kavo_ui::boxed(std::move(built));
}

// The first column of a list row.
inline WidgetBox list_text(std::string_view text) {
  return kavo_ui::boxed(role_text(text, TextRole::Value));
}

} // namespace settings::panes::network_widgets
