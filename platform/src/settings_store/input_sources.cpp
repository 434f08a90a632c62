/*
 * Parses keyboard layout codes and keeps the list of layouts consistent with the active one. A
 * code is a layout, optionally followed by a colon and a variant, and parse and code() convert
 * between the text and the two parts. Normalising works on plain code strings and does not parse
 * them.
 */
#include <settings_store/input_sources.hpp>

#include <algorithm>

namespace settings_store {

namespace {

constexpr std::size_t max_name_length = 64;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::optional<std::string> check_name(std::string_view name, std::string_view what) {
  if (name.empty()) {
    return "keyboard " + std::string(what) + " name is empty";
  }
  if (name.size() > max_name_length) {
    return "keyboard " + std::string(what) + " name is too long";
  }
  if (!std::ranges::all_of(name, is_name_char)) {
    return "keyboard " + std::string(what) + " name has an unsupported character";
  }
  return std::nullopt;
}

bool contains(const std::vector<std::string>& list, const std::string& code) {
  return std::ranges::find(list, code) != list.end();
}

bool is_normal(const std::vector<std::string>& list, const std::string& active) {
  if (list.size() > max_keyboard_sources || active.empty() || !contains(list, active)) {
    return false;
  }
  // Looks for each code among those before it, so an empty or repeated code makes the list not
  // normal.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].empty() || std::find(list.begin(), list.begin() + i, list[i]) != list.begin() + i) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> distinct_non_empty(const std::vector<std::string>& list) {
  std::vector<std::string> kept;
  for (const auto& code : list) {
    if (!code.empty() && !contains(kept, code)) {
      kept.push_back(code);
    }
  }
  return kept;
}

} // namespace

std::expected<KeyboardInputSource, std::string> KeyboardInputSource::parse(std::string_view text) {
  auto colon = text.find(':');
  // Without a colon, `colon` is npos and this takes the whole text.
  auto layout = text.substr(0, colon);
  if (auto error = check_name(layout, "layout")) {
    return std::unexpected(*error);
  }
  if (colon == std::string_view::npos) {
    return KeyboardInputSource{std::string(layout), std::nullopt};
  }
  auto variant = text.substr(colon + 1);
  // The variant is everything after the first colon. "us:" fails because the variant is empty, and
  // "a:b:c" fails because a colon is not a name character.
  if (auto error = check_name(variant, "variant")) {
    return std::unexpected(*error);
  }
  return KeyboardInputSource{std::string(layout), std::string(variant)};
}

std::string KeyboardInputSource::code() const {
  return variant ? layout + ":" + *variant : layout;
}

void RichInputConfig::normalise_sources() {
  if (is_normal(keyboard_layouts, keyboard_layout)) {
    return;
  }
  auto list = distinct_non_empty(keyboard_layouts);
  // The active layout is settled first, since the steps below need a non-empty code to find or
  // insert.
  if (keyboard_layout.empty()) {
    keyboard_layout = list.empty() ? std::string(fallback_keyboard_layout) : list.front();
  }
  if (!contains(list, keyboard_layout)) {
    list.insert(list.begin(), keyboard_layout);
  }
  if (list.size() > max_keyboard_sources) {
    auto active = std::ranges::find(list, keyboard_layout);
    if (active - list.begin() >= static_cast<std::ptrdiff_t>(max_keyboard_sources)) {
      // Moves the active layout into the last place that survives the cut. If the limit were 4, a
      // b c d e f with f active would become a b c f d e, then a b c f.
      std::rotate(list.begin() + (max_keyboard_sources - 1), active, active + 1);
    }
    list.resize(max_keyboard_sources);
  }
  keyboard_layouts = std::move(list);
}

} // namespace settings_store
