/*
 * Reads typed values out of a state document and writes plain scalars into it. The read_state
 * functions work on a given map object and turn a failure into an empty optional; the _at
 * functions fix that object to the root map, and the current_ functions add the caller's fallback.
 * Writes store a scalar, not a Text object.
 */
#include "actions/state_values.hpp"

namespace settings {

std::optional<bool>
read_state_bool(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  auto entry = document.get(object, key);
  // There are two levels to test: the outer one is empty after a failed read, the inner one when
  // the read found no entry.
  if (!entry || !*entry) {
    return std::nullopt;
  }
  const kavo_ui::ScalarValue* scalar = (*entry)->scalar();
  return scalar == nullptr ? std::nullopt : scalar->as_bool();
}

std::optional<std::string>
read_state_text(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  auto entry = document.get(object, key);
  if (!entry || !*entry) {
    return std::nullopt;
  }
  // Text can be stored in two forms, so the scalar is tried first and the Text object after it. A
  // scalar of another type ends here with none.
  if (const kavo_ui::ScalarValue* scalar = (*entry)->scalar()) {
    const std::string* text = scalar->as_str();
    return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
  }
  if (auto text_id = (*entry)->text_object()) {
    auto text = document.text(*text_id);
    return text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<double>
read_state_number(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  auto entry = document.get(object, key);
  if (!entry || !*entry) {
    return std::nullopt;
  }
  const kavo_ui::ScalarValue* scalar = (*entry)->scalar();
  return scalar == nullptr ? std::nullopt : scalar->as_f64();
}

std::string edit_control_id(std::string_view id) {
  std::string key(id);
  key += ".edit";
  return key;
}

std::optional<bool> state_bool_at(const kavo_ui::StateDocument& document, std::string_view key) {
  return read_state_bool(document, kavo_ui::ObjId::root(), key);
}

std::optional<std::string> state_text_at(const kavo_ui::StateDocument& document, std::string_view key) {
  return read_state_text(document, kavo_ui::ObjId::root(), key);
}

bool current_bool_or(const kavo_ui::StateDocument& document, std::string_view key, bool fallback) {
  // A stored false wins over a fallback of true; the fallback replaces only an absent or
  // unreadable value.
  return state_bool_at(document, key).value_or(fallback);
}

std::string current_text_or(const kavo_ui::StateDocument& document, std::string_view key, std::string_view fallback) {
  if (auto text = state_text_at(document, key)) {
    return std::move(*text);
  }
  return std::string(fallback);
}

void put_state(kavo_ui::StateDocument& document, std::string_view key, kavo_ui::ScalarValue value) {
  (void)document.put(kavo_ui::ObjId::root(), key, std::move(value));
}

void put_state_string(kavo_ui::StateDocument& document, std::string_view key, std::string_view text) {
  put_state(document, key, kavo_ui::ScalarValue(std::string(text)));
}

bool put_state_text_if_changed(kavo_ui::StateDocument& document,
                               kavo_ui::ObjId object,
                               std::string_view key,
                               std::string_view text) {
  // An empty optional equals no string, so an absent key is written even when `text` is empty. A
  // Text object that already reads the same stays in place as an object.
  if (read_state_text(document, object, key) == text) {
    return false;
  }
  (void)document.put(object, key, kavo_ui::ScalarValue(std::string(text)));
  return true;
}

} // namespace settings
