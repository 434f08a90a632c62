#pragma once
// The choices of the Appearance section: the theme names, the text sizes and
// the UI scales, with the labels of stored factors. The Accessibility pane
// and the published tree use the same tables.

#include "model/nearest_option.hpp"
#include "model/scale_choice.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace settings {

// In the order of the theme dropdown.
inline constexpr std::array<std::string_view, 12> theme_names = {"Dark",
                                                                 "Light",
                                                                 "Kavo Blue",
                                                                 "Catppuccin Mocha",
                                                                 "Catppuccin Latte",
                                                                 "Dracula",
                                                                 "Nord",
                                                                 "Gruvbox",
                                                                 "Gruvbox Light",
                                                                 "Solarized",
                                                                 "OLED",
                                                                 "Beige"};

// A theme name that stands for the person's configured theme, whatever follows.
inline constexpr std::string_view custom_theme_prefix = "custom:";

// Both tables ascend.
inline constexpr std::array<ScaleChoice, 4> text_size_choices = {{
    {"Small", 0.85},
    {"Default", 1.0},
    {"Large", 1.15},
    {"Larger", 1.3},
}};

inline constexpr std::array<ScaleChoice, 5> ui_scale_choices = {{
    {"90%", 0.9},
    {"100%", 1.0},
    {"110%", 1.1},
    {"125%", 1.25},
    {"150%", 1.5},
}};

// The entry nearest to the scale. A tie keeps the earlier entry; a NaN or
// infinite scale is equally far from all of them and gives the first.
template <std::size_t N> std::string_view nearest_scale_label(const std::array<ScaleChoice, N>& table, double scale) {
  return nearest_option(table, [scale](const ScaleChoice& choice) { return std::fabs(choice.factor - scale); }).label;
}

inline std::string_view text_scale_label(double scale) {
  return nearest_scale_label(text_size_choices, scale);
}

inline std::string_view ui_scale_label(double scale) {
  return nearest_scale_label(ui_scale_choices, scale);
}

// The factor of the entry with exactly this label.
template <std::size_t N>
std::optional<double> scale_for_label(const std::array<ScaleChoice, N>& table, std::string_view label) {
  for (const auto& choice : table) {
    if (choice.label == label) {
      return choice.factor;
    }
  }
  return std::nullopt;
}

inline std::optional<double> parse_text_scale_label(std::string_view label) {
  return scale_for_label(text_size_choices, label);
}

inline std::optional<double> parse_ui_scale_label(std::string_view label) {
  return scale_for_label(ui_scale_choices, label);
}

} // namespace settings
