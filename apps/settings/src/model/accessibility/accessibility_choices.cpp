/*
 * Converts between stored values and dropdown labels by searching the header's tables, so a row
 * changed there changes both directions. Most conversions share two exact-match lookups. Cursor
 * sizes and speech rates differ on the way to a label: the first takes the nearest row, the second
 * falls into bands.
 */
#include "model/accessibility/accessibility_choices.hpp"

#include "model/nearest_option.hpp"

#include <algorithm>

namespace settings {
namespace {

// A value missing from the table shows the first row's label, so that row has to stay the neutral
// choice: zoom 5 reads "Off" and an interval of 1500 reads "Manual".
template <class Value, std::size_t N>
std::string_view label_of(const std::array<LabelledChoice<Value>, N>& table, Value value) {
  auto found = std::ranges::find(table, value, &LabelledChoice<Value>::value);
  return found == table.end() ? table.front().label : found->label;
}

// An unknown label gives none, which leaves the fallback to each caller.
template <class Value, std::size_t N>
std::optional<Value> value_of(const std::array<LabelledChoice<Value>, N>& table, std::string_view label) {
  auto found = std::ranges::find(table, label, &LabelledChoice<Value>::label);
  return found == table.end() ? std::nullopt : std::optional(found->value);
}

} // namespace

std::string_view color_filter_label(ColorFilter filter) {
  return label_of(color_filter_choices, filter);
}

std::string_view switch_key_pair_label(SwitchKeyPair pair) {
  return label_of(switch_key_pair_choices, pair);
}

std::string_view screen_reader_voice_label(ScreenReaderVoice voice) {
  return label_of(screen_reader_voice_choices, voice);
}

std::string_view magnifier_label(std::uint8_t zoom) {
  return label_of(magnifier_choices, zoom);
}

std::string_view cursor_size_label(std::uint32_t size) {
  return nearest_option(cursor_size_choices,
                        [size](const LabelledChoice<std::uint32_t>& row) {
                          // The smaller number is subtracted from the larger because unsigned
                          // subtraction would wrap below zero. Size 30 is 6 away from both 24 and
                          // 36 and reads "Default".
                          return row.value > size ? row.value - size : size - row.value;
                        })
      .label;
}

std::string_view switch_scan_label(std::uint16_t interval_ms) {
  return label_of(switch_scan_choices, interval_ms);
}

std::string_view speech_rate_label(std::uint16_t rate) {
  // Rows are picked by position, so the table must stay ordered from slow to fast. The table's own
  // rates 65, 100, 140 and 185 each fall into their own band, so a chosen label reads back
  // unchanged.
  if (rate < 76) {
    return speech_rate_choices[0].label;
  }
  if (rate <= 115) {
    return speech_rate_choices[1].label;
  }
  if (rate <= 160) {
    return speech_rate_choices[2].label;
  }
  return speech_rate_choices[3].label;
}

std::optional<ColorFilter> parse_color_filter_label(std::string_view label) {
  return value_of(color_filter_choices, label);
}

std::optional<SwitchKeyPair> parse_switch_key_pair_label(std::string_view label) {
  return value_of(switch_key_pair_choices, label);
}

std::optional<ScreenReaderVoice> parse_screen_reader_voice_label(std::string_view label) {
  return value_of(screen_reader_voice_choices, label);
}

std::optional<std::uint32_t> parse_cursor_size_label(std::string_view label) {
  return value_of(cursor_size_choices, label);
}

std::uint8_t parse_magnifier_label(std::string_view label) {
  // The fallback is the same first row that label_of uses, so unknown text and unknown zooms both
  // end at "Off".
  return value_of(magnifier_choices, label).value_or(magnifier_choices.front().value);
}

std::uint16_t parse_switch_scan_label(std::string_view label) {
  return value_of(switch_scan_choices, label).value_or(switch_scan_choices.front().value);
}

std::uint16_t parse_speech_rate_label(std::string_view label) {
  // Any other text is the default rate, not the first entry.
  return value_of(speech_rate_choices, label).value_or(speech_rate_choices[1].value);
}

} // namespace settings
