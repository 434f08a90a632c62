/*
 * Reads and changes single keys of a state document for editable text and one-shot button flags.
 * Writing a text field first goes through the seeding step, which guarantees a Text object to
 * splice into. The flag functions share one strict test for the boolean true; taking a flag also
 * resets it, while peeking leaves it waiting.
 */
#include "state/local_state.hpp"

#include "faults/fatal.hpp"

#include <optional>
#include <string>

namespace settings {
namespace {

constexpr std::string_view module_path = "settings::state::local_state";

// The string at the key, or empty for anything else and for a lookup error.
std::string string_seed(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  auto found = document.get(object, key);
  if (!found || !found->has_value()) {
    return {};
  }
  // An object has no scalar and a number has no string, so both end as the empty seed.
  const kavo_ui::ScalarValue* scalar = (*found)->scalar();
  const std::string* text = scalar == nullptr ? nullptr : scalar->as_str();
  return text == nullptr ? std::string() : *text;
}

// Whether the key holds the boolean true: a press that waits.
bool flag_set(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  auto found = document.get(object, key);
  if (!found || !found->has_value()) {
    return false;
  }
  const kavo_ui::ScalarValue* scalar = (*found)->scalar();
  return scalar != nullptr && scalar->as_bool() == std::optional<bool>(true);
}

} // namespace

kavo_ui::ObjId seed_text_field(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  if (auto found = document.get(object, key); found && found->has_value()) {
    // Returning the existing object keeps its id and content, which makes repeated seeding
    // harmless.
    if (std::optional<kavo_ui::ObjId> existing = (*found)->text_object()) {
      return *existing;
    }
  }
  // Read before put_object, which replaces the value at the key; afterwards the earlier string
  // could no longer be found there.
  std::string seed = string_seed(document, object, key);
  auto created = document.put_object(object, key, kavo_ui::ObjType::Text);
  if (!created) {
    fatal(module_path,
          "seed a Text object for an editable field",
          {{"key", std::string(key)}, {"error", created.error().display()}});
  }
  if (!seed.empty()) {
    // A fresh Text object takes any insertion at position 0.
    (void)document.splice_text(*created, 0, 0, seed);
  }
  return *created;
}

void put_text_object(kavo_ui::StateDocument& document, std::string_view key, std::string_view text) {
  const kavo_ui::ObjId id = seed_text_field(document, kavo_ui::ObjId::root(), key);
  // The whole old content is replaced in one splice: with "abc" in the field, 3 characters go and
  // the new text takes their place.
  const auto length = document.length(id).value_or(0);
  (void)document.splice_text(id, 0, length, text);
}

bool take_state_flag(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  // Testing first means that a sync without a press writes nothing to the document.
  if (!flag_set(document, object, key)) {
    return false;
  }
  (void)document.put(object, key, kavo_ui::ScalarValue(false));
  return true;
}

bool take_state_flag(kavo_ui::StateDocument& document, std::string_view key) {
  return take_state_flag(document, kavo_ui::ObjId::root(), key);
}

bool peek_state_flag(const kavo_ui::StateDocument& document, std::string_view key) {
  return flag_set(document, kavo_ui::ObjId::root(), key);
}

} // namespace settings
