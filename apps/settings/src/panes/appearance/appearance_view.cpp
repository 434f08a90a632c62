// The Appearance page, rebuilt whole when the values it shows change: the
// theme card with its three dropdowns, the two accessibility switches, the
// applied look and what the choices reach.

#include "panes/appearance/appearance_pane.hpp"
#include "panes/appearance/appearance_theme.hpp"

#include "actions/state_values.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr std::string_view shared_caption =
    "Your theme, contrast, motion, UI-scale, and text-size choices are read by the compositor and every Kavo app, so "
    "the whole system follows the look you pick here. UI scale grows the entire interface and composes with each "
    "display's own fractional scale; text size adjusts type on top.";

template <class Table> std::vector<std::string> labels_of(const Table& table) {
  std::vector<std::string> labels;
  for (const auto& entry : table) {
    // decltype(entry) is a reference to const, so without the decay the comparison with
    // ScaleChoice would be false for scale tables too, and they would take the plain-name branch.
    if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, ScaleChoice>) {
      labels.emplace_back(entry.label);
    } else {
      labels.emplace_back(entry);
    }
  }
  return labels;
}

// The options are bound to the setting's edit key, not to its own key. The pane's sync reconciles
// the two, so a pick reaches the record there and not in the widget.
WidgetBox dropdown(std::vector<std::string> options, std::string_view id, std::string_view placeholder) {
  return boxed(kavo_ui::Dropdown(std::move(options), edit_control_id(id)).with_id(id).with_placeholder(placeholder));
}

WidgetBox toggle(std::string_view id) {
  std::string name = "settings." + std::string(id);
  return boxed(kavo_ui::Toggle(std::move(name), edit_control_id(id)).with_id(id));
}

WidgetBox theme_card(const AppearancePrefs& prefs) {
  std::vector<WidgetBox> rows;
  // The placeholder is the resolved name, not the stored one. With high contrast on, seed() puts
  // no theme choice under the edit key, and the dropdown then hints at the theme that is really in
  // force.
  rows.push_back(
      setting_row_fixed("Theme", dropdown(labels_of(theme_names), appearance_theme_key, resolved_theme(prefs).name)));
  rows.push_back(setting_row_fixed(
      "UI scale", dropdown(labels_of(ui_scale_choices), appearance_ui_scale_key, ui_scale_label(prefs.ui_scale))));
  rows.push_back(setting_row_fixed(
      "Text size",
      dropdown(labels_of(text_size_choices), appearance_text_size_key, text_scale_label(prefs.text_scale))));
  return card_box("Theme", section_box(std::move(rows)));
}

// Takes no record, because the toggles read their state from the document under their edit keys,
// where seed() places it.
WidgetBox accessibility_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(described_setting_row(
      "High contrast", "Maximise contrast for low-vision comfort", toggle(appearance_high_contrast_key)));
  rows.push_back(
      described_setting_row("Reduce motion", "Skip animations and transitions", toggle(appearance_reduce_motion_key)));
  return card_box("Accessibility", section_box(std::move(rows)));
}

WidgetBox applied_card(const AppearancePrefs& prefs) {
  // The rows read the resolved theme instead of the record, so they show what the choices add up
  // to, such as the high-contrast theme's name in place of the stored one.
  const kavo_ui::Theme theme = resolved_theme(prefs);
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Active theme", theme.name));
  rows.push_back(value_row("UI scale", percent_text(theme.ui_scale)));
  rows.push_back(value_row("Text scale", percent_text(theme.text_scale)));
  rows.push_back(value_row("Reduced motion", theme.reduced_motion ? "On" : "Off"));
  return card_box("Applied theme", section_box(std::move(rows)));
}

} // namespace

// Reads only `prefs`, which is why sync() asks for a rebuild exactly when that record changed.
std::unique_ptr<kavo_ui::Widget> AppearancePane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(theme_card(prefs));
  cards.push_back(accessibility_card());
  cards.push_back(applied_card(prefs));
  cards.push_back(card_box("Shared with your apps", caption_text(shared_caption)));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
