/*
 * Runs wpctl and turns its text output into levels and device lists. Each call goes through one
 * bounded run; readers then decode standard output and parse it, while setters pass on success or
 * an error text. Readers never report a failure: they fall back to a fixed level or to empty
 * lists. The listing parser walks line by line, remembering which block and section it is in, and
 * strips the tree drawing before it looks at an entry. Nothing is kept between calls.
 */
#include "panes/audio/audio_tool.hpp"

#include "text/decimal.hpp"
#include "text/unicode_text.hpp"

#include <bounded_command/bounded_command.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace settings::panes {
namespace {

using namespace std::literals;

constexpr std::string_view program = "wpctl";
constexpr auto time_limit = std::chrono::seconds(5);
constexpr std::size_t error_text_limit = 512;
// wpctl resolves this name to the current default source itself, so the level calls need no node
// id.
constexpr std::string_view default_source = "@DEFAULT_AUDIO_SOURCE@";

// The tree drawing of the listing: horizontal, vertical, the four corners,
// the tees and the cross; the right tee (U+2524) is not drawn by the tool.
constexpr std::array<std::string_view, 10> box_characters = {"\u2500"sv,
                                                             "\u2502"sv,
                                                             "\u250C"sv,
                                                             "\u2510"sv,
                                                             "\u2514"sv,
                                                             "\u2518"sv,
                                                             "\u251C"sv,
                                                             "\u252C"sv,
                                                             "\u2534"sv,
                                                             "\u253C"sv};

// Removes one character. An empty result means the text was just that character, while no value
// means it didn't begin with one; entry_text's loop relies on the difference to stop.
std::optional<std::string_view> without_box_character(std::string_view text) {
  for (auto box : box_characters) {
    if (text.starts_with(box)) {
      return text.substr(box.size());
    }
  }
  return std::nullopt;
}

// Trailing white space stays. The pointer difference is the length of the leading part, which
// requires trim_white_space to return a view into the same text.
std::string_view without_leading_white_space(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  return trimmed.empty() ? trimmed : text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// The line without its leading white space and box characters.
std::string_view entry_text(std::string_view line) {
  std::string_view text = without_leading_white_space(line);
  // White space and drawing alternate, so both are stripped in turn: " │  *   46. Speakers" loses
  // the blank, the bar and two more blanks and leaves "*   46. Speakers".
  while (auto rest = without_box_character(text)) {
    text = without_leading_white_space(*rest);
  }
  return text;
}

// Tells tree lines from block titles: " ├─ Sinks:" is indented, "Audio" is not. A blank line
// counts as not indented.
bool begins_indented(std::string_view line) {
  if (without_box_character(line)) {
    return true;
  }
  const std::string_view trimmed = trim_white_space(line);
  return !trimmed.empty() && trimmed.data() != line.data();
}

// Digits with an optional leading '+', nothing else, within 32 bits.
std::optional<std::uint32_t> node_id(std::string_view text) {
  return parse_decimal<std::uint32_t>(text);
}

// Traced with "*   46. Built-in Audio [vol: 0.46]": the star sets is_default, the text before the
// first dot gives id 46, and the name is cut at the last bracket to "Built-in Audio". Without a
// dot, a numeric id or a name there is no entry.
std::optional<AudioDeviceEntry> entry_of(std::string_view text) {
  AudioDeviceEntry entry;
  if (text.starts_with('*')) {
    entry.is_default = true;
    text = trim_white_space(text.substr(1));
  }
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  auto id = node_id(trim_white_space(text.substr(0, dot)));
  if (!id) {
    return std::nullopt;
  }
  std::string_view name = trim_white_space(text.substr(dot + 1));
  // Searching from the end keeps brackets inside a name: "Mic [USB] [vol: 1.00]" becomes "Mic
  // [USB]".
  if (const auto bracket = name.rfind('['); bracket != std::string_view::npos) {
    name = trim_white_space(name.substr(0, bracket));
  }
  if (name.empty()) {
    return std::nullopt;
  }
  entry.id = *id;
  entry.name = std::string(name);
  return entry;
}

std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<float> parse_float(std::string_view word) {
  // std::from_chars accepts no leading plus sign, so it is removed first.
  if (word.starts_with('+')) {
    word.remove_prefix(1);
  }
  float value = 0.0F;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be a number, so "0.5x" fails. NaN is refused because the caller's clamp
  // would let it through.
  if (word.empty() || error != std::errc() || end != word.data() + word.size() || std::isnan(value)) {
    return std::nullopt;
  }
  return value;
}

std::expected<bounded_command::Output, bounded_command::Error> run(const std::vector<std::string>& args) {
  return bounded_command::run(program, args, std::nullopt, bounded_command::default_output_cap, time_limit);
}

// The standard output of a run that ended with status 0.
std::optional<std::string> output_of(const std::vector<std::string>& args) {
  auto ran = run(args);
  if (!ran || !ran->success()) {
    return std::nullopt;
  }
  return decode_utf8_lossy(ran->stdout_bytes);
}

} // namespace

AudioDeviceLists parse_wpctl_status(std::string_view text) {
  enum class Section { none, outputs, inputs };
  AudioDeviceLists lists;
  Section section = Section::none;
  bool in_audio_block = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const std::string_view entry = entry_text(line);
    if (entry.empty()) {
      // Blank and drawing-only lines leave the section open, since they also occur within the
      // tree.
      continue;
    }
    const bool indented = begins_indented(line);
    if (!indented) {
      // Only the Audio block's headers count; the Video block has its own.
      in_audio_block = line == "Audio";
    }
    // This test has to precede the next one, because "Sinks:" and "Sources:" end with a colon too
    // and would otherwise close the section they open.
    if (indented && in_audio_block && (entry == "Sinks:" || entry == "Sources:")) {
      section = entry == "Sinks:" ? Section::outputs : Section::inputs;
      continue;
    }
    // A block title or any other heading ends the section, so entries below it aren't taken for
    // devices.
    if (!indented || entry.ends_with(':')) {
      section = Section::none;
      continue;
    }
    if (section == Section::none) {
      continue;
    }
    if (auto parsed = entry_of(entry)) {
      (section == Section::outputs ? lists.outputs : lists.inputs).push_back(std::move(*parsed));
    }
  }
  return lists;
}

float parse_wpctl_volume(std::string_view text) {
  const std::string_view line = first_line(text);
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    return fallback_input_level;
  }
  std::string_view piece = line.substr(colon + 1);
  // "Volume: 0.46 [MUTED]" leaves "0.46 [MUTED]" here, and the first word, 0.46, is the level. A
  // level above full, such as 1.20, comes out as 1.
  piece = trim_white_space(piece.substr(0, piece.find(':')));
  const std::string_view word = piece.substr(0, piece.find_first_of(" \t\n\v\f\r"));
  auto value = parse_float(word);
  return value ? std::clamp(*value, 0.0F, 1.0F) : fallback_input_level;
}

std::expected<void, std::string> run_wpctl(const std::vector<std::string>& args) {
  auto ran = run(args);
  if (!ran) {
    return std::unexpected("wpctl control failed: " + ran.error().display());
  }
  if (ran->success()) {
    return {};
  }
  // A tool that fails without writing to standard error gives an empty error text.
  const std::string cleaned =
      without_control_characters(decode_utf8_lossy(ran->stderr_bytes), error_text_limit, U"\t\n");
  return std::unexpected(std::string(trim_white_space(cleaned)));
}

std::string wpctl_level_text(float percent) {
  // 45.6 becomes 0.456 and prints as "0.46"; 150 is held to 100 and prints as "1.00". The result
  // has at most four characters, well within the buffer.
  const float level = std::clamp(std::clamp(percent, 0.0F, 100.0F) / 100.0F, 0.0F, 1.0F);
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.2f", static_cast<double>(level));
  return buffer.data();
}

std::expected<void, std::string> wpctl_set_default(std::uint32_t node_id) {
  return run_wpctl({"set-default", std::to_string(node_id)});
}

// Takes a percent from 0 to 100, whereas read_wpctl_input_level returns a level from 0 to 1.
std::expected<void, std::string> wpctl_set_input_volume(float percent) {
  return run_wpctl({"set-volume", std::string(default_source), wpctl_level_text(percent)});
}

float read_wpctl_input_level() {
  auto output = output_of({"get-volume", std::string(default_source)});
  return output ? parse_wpctl_volume(*output) : fallback_input_level;
}

AudioDeviceLists read_wpctl_device_lists() {
  auto output = output_of({"status"});
  return output ? parse_wpctl_status(*output) : AudioDeviceLists{};
}

} // namespace settings::panes
