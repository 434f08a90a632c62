/*
 * Turns display settings into the texts their controls show, and some of those texts back into
 * values. Numbers take the label of the nearest table row, but a text is read back only on an
 * exact match. A factor between two rows therefore returns as the row's factor, not as its own.
 */
#include "panes/display/display_labels.hpp"

#include "model/display/display_choices.hpp"
#include "model/nearest_option.hpp"
#include "pane_lists/list_steps.hpp"

#include <algorithm>
#include <cmath>

namespace settings::panes {

std::string_view scale_label(double factor) {
  return nearest_option(scale_choices, [&](const ScaleChoice& row) { return std::fabs(row.factor - factor); }).label;
}

std::optional<double> parse_scale_label(std::string_view label) {
  auto found = std::ranges::find(scale_choices, label, &ScaleChoice::label);
  return found == scale_choices.end() ? std::nullopt : std::optional(found->factor);
}

std::string_view night_light_label(std::uint32_t kelvin) {
  // The kelvin value is unsigned, so the smaller is taken from the larger: 4000 against a row of
  // 4500 gives 500 instead of wrapping round.
  return nearest_option(
             night_light_warmth_choices,
             [&](const WarmthChoice& row) { return row.kelvin > kelvin ? row.kelvin - kelvin : kelvin - row.kelvin; })
      .label;
}

std::optional<std::uint32_t> parse_night_light_label(std::string_view label) {
  auto found = std::ranges::find(night_light_warmth_choices, label, &WarmthChoice::label);
  return found == night_light_warmth_choices.end() ? std::nullopt : std::optional(found->kelvin);
}

std::string_view transform_label(settings_store::hardware::OutputTransform transform) {
  const auto index = static_cast<std::size_t>(transform);
  // A value beyond the table takes the first label instead of reading past the end.
  return index < transform_labels.size() ? transform_labels[index] : transform_labels[0];
}

std::string color_profile_label(const DisplayOutput& output, const settings_store::hardware::OutputConfig& entry) {
  auto text =
      entry.color_profile ? color_profile_option_text(output.color_profiles, *entry.color_profile) : std::nullopt;
  return text.value_or(std::string(system_default_color_profile));
}

} // namespace settings::panes
