/*
 * Each helper here moves or copies its arguments into a kavo_ui widget and hands back the box,
 * keeping no state between calls.
 */
#include "panes/agent_models/model_widgets.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>

namespace settings::panes {
namespace {

constexpr double badge_size = 12.0;

} // namespace

using kavo_ui::boxed;

WidgetBox badge_text(std::string_view text) {
  return boxed(kavo_ui::Text(std::string(text)).with_size(badge_size));
}

WidgetBox button_row(std::vector<WidgetBox> items) {
  kavo_ui::Row row;
  for (auto& item : items) {
    row.push(std::move(item));
  }
  // Pushed last, so it follows the items; an empty list gives a row of just the spacer.
  row.push(boxed(kavo_ui::Spacer()));
  return boxed(std::move(row));
}

WidgetBox page_button(std::string_view id,
                      std::string_view label,
                      std::optional<std::string_view> key,
                      bool enabled,
                      std::span<const std::string_view> labels) {
  // The key is copied into an owned string, so the button does not rely on the caller's view; no
  // key stays nullopt and does not become an empty string.
  auto state_key = key ? std::optional<std::string>(std::string(*key)) : std::nullopt;
  return boxed(kavo_ui::Button(std::string(id), std::string(label), std::move(state_key))
                   .with_enabled(enabled)
                   .with_labels(labels));
}

WidgetBox progress_bar(std::optional<float> fraction, std::string label) {
  // Presence decides, not value: a fraction of 0.0 still gives a fixed bar.
  auto bar = fraction ? kavo_ui::ProgressBar(*fraction) : kavo_ui::ProgressBar::indeterminate();
  return boxed(std::move(bar).with_label_owned(std::move(label)));
}

} // namespace settings::panes
