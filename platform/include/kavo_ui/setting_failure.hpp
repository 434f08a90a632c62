#pragma once
// How a pane tells the road what became of a set-setting it took: when its
// save failed at once, the reason under one key of the application state
// document, taken by the road after the sync in which the pane took the
// value (the set-setting is then answered failed with the reason); else the
// numbers of the background writes the pane's values rest on (its saves not
// yet landed, the writes it was built from), under another key that the pane
// keeps current, for the road to wait on. A third key carries a failure
// line the page showed to the road, which tells it where the person looks.

#include <kavo_ui/state_document.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

inline constexpr std::string_view setting_failure_key = "kavo.setting_failure";
// The line a page shows, and the answer a set-setting gets, when a value
// could not be saved: this, followed by the reason.
inline constexpr std::string_view setting_not_saved_prefix = "The setting could not be saved: ";

inline void put_setting_failure(StateDocument& document, std::string_view reason) {
  (void)document.put(ObjId::root(), setting_failure_key, ScalarValue(std::string(reason)));
}

// The text left under the key, removed; none when nothing was left.
inline std::optional<std::string> take_text_at(StateDocument& document, std::string_view key) {
  auto stored = document.get(ObjId::root(), key);
  if (!stored || !*stored) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (const ScalarValue* scalar = (*stored)->scalar(); scalar != nullptr && scalar->as_str() != nullptr) {
    text = *scalar->as_str();
  }
  (void)document.remove(ObjId::root(), key);
  return text;
}

// The reason left since the last take, removed; none when nothing failed.
inline std::optional<std::string> take_setting_failure(StateDocument& document) {
  return take_text_at(document, setting_failure_key);
}

// A failure line the page showed since the last frame (a preference that
// could not be saved, whoever changed it), for the road to tell where the
// person looks when the page does not show it in view.
inline constexpr std::string_view shown_failure_key = "kavo.shown_failure";

inline void put_shown_failure(StateDocument& document, std::string_view line) {
  (void)document.put(ObjId::root(), shown_failure_key, ScalarValue(std::string(line)));
}

// The line left since the last take, removed; none when nothing was left.
inline std::optional<std::string> take_shown_failure(StateDocument& document) {
  return take_text_at(document, shown_failure_key);
}

inline constexpr std::string_view setting_writes_key = "kavo.setting_writes";

inline std::vector<std::uint64_t> read_setting_writes(const StateDocument& document);

// Publishes the numbers of the writes; none removes the key. The same
// numbers again change nothing: the document records no edit, and no frame
// follows for it.
inline void put_setting_writes(StateDocument& document, const std::vector<std::uint64_t>& numbers) {
  if (read_setting_writes(document) == numbers) {
    return;
  }
  if (numbers.empty()) {
    (void)document.remove(ObjId::root(), setting_writes_key);
    return;
  }
  std::string text;
  for (std::uint64_t number : numbers) {
    text += (text.empty() ? "" : " ") + std::to_string(number);
  }
  (void)document.put(ObjId::root(), setting_writes_key, ScalarValue(std::move(text)));
}

// The numbers the shown pane published last; none when its values rest on
// no write still to land.
inline std::vector<std::uint64_t> read_setting_writes(const StateDocument& document) {
  std::vector<std::uint64_t> numbers;
  auto stored = document.get(ObjId::root(), setting_writes_key);
  if (!stored || !*stored) {
    return numbers;
  }
  const ScalarValue* scalar = (*stored)->scalar();
  const std::string* text = scalar != nullptr ? scalar->as_str() : nullptr;
  if (text == nullptr) {
    return numbers;
  }
  const char* at = text->data();
  const char* end = text->data() + text->size();
  while (at < end) {
    std::uint64_t number = 0;
    auto [next, error] = std::from_chars(at, end, number);
    if (error != std::errc{}) {
      break;
    }
    numbers.push_back(number);
    at = next;
    while (at < end && *at == ' ') {
      ++at;
    }
  }
  return numbers;
}

} // namespace kavo_ui
