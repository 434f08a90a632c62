#pragma once
// The option tables of the Accessibility controls: the label each shows for a
// stored value and the value each label stands for. The pane and the
// published tree offer the same labels.

#include "prefs/preference_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

template <class Value> struct LabelledChoice {
  std::string_view label;
  Value value;
};

// Each table in the order of its dropdown.
inline constexpr std::array<LabelledChoice<ColorFilter>, 4> color_filter_choices = {{
    {"Off", ColorFilter::none},
    {"Grayscale", ColorFilter::grayscale},
    {"Inverted", ColorFilter::inverted},
    {"Grayscale + inverted", ColorFilter::grayscale_inverted},
}};

inline constexpr std::array<LabelledChoice<std::uint8_t>, 3> magnifier_choices = {{
    {"Off", 1},
    {"2×", 2},
    {"3×", 3},
}};

inline constexpr std::array<LabelledChoice<std::uint32_t>, 4> cursor_size_choices = {{
    {"Default", 24},
    {"Large", 36},
    {"Larger", 48},
    {"Largest", 64},
}};

inline constexpr std::array<LabelledChoice<SwitchKeyPair>, 3> switch_key_pair_choices = {{
    {"F6 / F7", SwitchKeyPair::f6_f7},
    {"F9 / F10", SwitchKeyPair::f9_f10},
    {"1 / 2", SwitchKeyPair::digits12},
}};

inline constexpr std::array<LabelledChoice<std::uint16_t>, 4> switch_scan_choices = {{
    {"Manual", 0},
    {"1 second", 1000},
    {"2 seconds", 2000},
    {"3 seconds", 3000},
}};

inline constexpr std::array<LabelledChoice<std::uint16_t>, 4> speech_rate_choices = {{
    {"Slow", 65},
    {"Default", 100},
    {"Fast", 140},
    {"Very fast", 185},
}};

inline constexpr std::array<LabelledChoice<ScreenReaderVoice>, 6> screen_reader_voice_choices = {{
    {"System voice", ScreenReaderVoice::system},
    {"English (US)", ScreenReaderVoice::english_us},
    {"English (UK)", ScreenReaderVoice::english_gb},
    {"German", ScreenReaderVoice::german},
    {"French", ScreenReaderVoice::french},
    {"Spanish", ScreenReaderVoice::spanish},
}};

template <class Value, std::size_t N>
std::array<std::string_view, N> choice_labels(const std::array<LabelledChoice<Value>, N>& table) {
  std::array<std::string_view, N> labels{};
  for (std::size_t index = 0; index < N; ++index) {
    labels[index] = table[index].label;
  }
  return labels;
}

// Value to label.
std::string_view color_filter_label(ColorFilter filter);
std::string_view switch_key_pair_label(SwitchKeyPair pair);
std::string_view screen_reader_voice_label(ScreenReaderVoice voice);
// "2×", "3×", else "Off".
std::string_view magnifier_label(std::uint8_t zoom);
// The nearest entry; a tie keeps the earlier, smaller one.
std::string_view cursor_size_label(std::uint32_t size);
// 1000, 2000 and 3000 have their entries; anything else is "Manual".
std::string_view switch_scan_label(std::uint16_t interval_ms);
// Below 76 "Slow", to 115 "Default", to 160 "Fast", above "Very fast".
std::string_view speech_rate_label(std::uint16_t rate);

// Label to value. These accept their exact labels only …
std::optional<ColorFilter> parse_color_filter_label(std::string_view label);
std::optional<SwitchKeyPair> parse_switch_key_pair_label(std::string_view label);
std::optional<ScreenReaderVoice> parse_screen_reader_voice_label(std::string_view label);
std::optional<std::uint32_t> parse_cursor_size_label(std::string_view label);
// … while these map every text: any other text is off, manual or the
// default rate.
std::uint8_t parse_magnifier_label(std::string_view label);
std::uint16_t parse_switch_scan_label(std::string_view label);
std::uint16_t parse_speech_rate_label(std::string_view label);

} // namespace settings
