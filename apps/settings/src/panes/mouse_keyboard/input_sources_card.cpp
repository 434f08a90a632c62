/*
 * Turns the stored list of keyboard layouts into rows of buttons bound to the section's actions;
 * nothing here changes the list itself. The rows keep the stored order, and a row's place and the
 * number of sources decide which of its buttons are enabled. An enabled button must find its
 * binding, while a disabled one is drawn without asking for it. The closing row is chosen from the
 * same record, so the card has to be built anew after the list changes.
 */
#include "panes/mouse_keyboard/input_sources_card.hpp"

#include "actions/required_binding.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_controls.hpp"
#include "section_nodes/mouse_keyboard_bindings.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <settings_store/input_sources.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace settings::panes {
namespace {

constexpr std::string_view card_log_module = "settings::panes::mouse_keyboard";
constexpr double source_label_size = 13.0;
constexpr double active_mark_size = 12.0;
constexpr double arrow_width = 36.0;
constexpr double remove_width = 84.0;
constexpr double button_height = 34.0;

// What tells one kind of row button from another: `suffix` ends the widget id, and `action` is
// joined with the source's code to find the binding.
struct SourceButton {
  std::string_view suffix;
  std::string_view label;
  // Set where the label is a bare arrow glyph; a button with a worded label goes without.
  std::optional<std::string_view> accessible_name;
  std::string_view action;
  double width;
};

constexpr SourceButton up_button{"up", "↑", "Move input source up", "move-up", arrow_width};
constexpr SourceButton down_button{"down", "↓", "Move input source down", "move-down", arrow_width};
constexpr SourceButton remove_button{"remove", "Remove", std::nullopt, "remove", remove_width};

// A disabled button is left unbound: its source has no such action. Its id
// names the source, not its place: the window follows the focus by the id
// when a move puts the source elsewhere and leaves its arrow without action.
WidgetBox
source_button(const kavo_actions::Resource& section, const std::string& code, const SourceButton& kind, bool enabled) {
  const std::string id = "input.source." + code + "." + std::string(kind.suffix);
  kavo_ui::Button button(id, std::string(kind.label), id);
  button.with_size(kind.width, button_height).with_enabled(enabled);
  if (kind.accessible_name) {
    button.with_accessible_name(*kind.accessible_name);
  }
  if (enabled) {
    button.on_action(required_binding(input_source_action_binding(section, code, kind.action),
                                      card_log_module,
                                      source_action_must_be_published,
                                      {{"source", code}, {"action", std::string(kind.action)}}));
  }
  return kavo_ui::boxed(std::move(button));
}

WidgetBox source_row(const InputPrefs& prefs,
                     std::span<const KeyboardLayoutOption> layouts,
                     const kavo_actions::Resource& section,
                     std::size_t index) {
  const auto& code = prefs.keyboard_layouts[index];
  // At least 1 here, since the caller's index lies within the list.
  const std::size_t count = prefs.keyboard_layouts.size();
  kavo_ui::Row row;
  row.push(kavo_ui::boxed(kavo_ui::Text(keyboard_layout_label(layouts, code)).with_size(source_label_size)));
  row.push(kavo_ui::boxed(kavo_ui::Spacer()));
  if (code == prefs.keyboard_layout) {
    row.push(kavo_ui::boxed(kavo_ui::Text("Active").with_size(active_mark_size)));
  }
  // The first row cannot go up and the last cannot go down. With three sources, index 0 has only
  // down, index 1 both and index 2 only up; a lone source has neither.
  row.push(source_button(section, code, up_button, index > 0));
  row.push(source_button(section, code, down_button, index + 1 < count));
  // The last remaining source cannot be removed, so the list is not emptied from here.
  row.push(source_button(section, code, remove_button, count >= 2));
  return kavo_ui::boxed(std::move(row));
}

WidgetBox closing_row(const InputPrefs& prefs,
                      std::span<const KeyboardLayoutOption> layouts,
                      const kavo_actions::Resource& section) {
  // Empty when there is no layout left to offer, in which case the caption takes the picker's
  // place even below the source limit.
  auto addable = addable_source_labels(prefs, layouts);
  if (prefs.keyboard_layouts.size() >= settings_store::max_keyboard_sources || addable.empty()) {
    return caption_text(sources_full_caption);
  }
  // Nothing is chosen until the person chooses: a first option shown as
  // chosen could not be added, choosing it again changing nothing.
  return setting_row_fixed(
      "Add a language or layout",
      input_dropdown(section, "add-source", "input.source.add_picker", std::move(addable), "", "Choose a source"));
}

} // namespace

WidgetBox input_sources_card(const InputPrefs& prefs,
                             std::span<const KeyboardLayoutOption> layouts,
                             const kavo_actions::Resource& section) {
  std::vector<WidgetBox> rows;
  for (std::size_t index = 0; index < prefs.keyboard_layouts.size(); ++index) {
    rows.push_back(source_row(prefs, layouts, section, index));
  }
  rows.push_back(closing_row(prefs, layouts, section));
  return card_box("Input sources", section_box(std::move(rows)));
}

} // namespace settings::panes
