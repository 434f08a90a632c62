/*
 * Builds the per-model state keys, escaping the id so that it always stays a single dot-free part
 * between the prefix and the field.
 */
#include "panes/agent_models/agent_models_keys.hpp"

namespace settings::panes::agent_models_keys {
namespace {

constexpr std::string_view model_key_prefix = "agent_models.local.";
constexpr std::string_view hex_digits = "0123456789abcdef";

bool is_ascii_alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string model_key(std::string_view model_id, std::string_view field) {
  std::string key(model_key_prefix);
  for (const char c : model_id) {
    // The unsigned byte keeps the shift below within 0 to 15; a negative char would index outside
    // hex_digits.
    const auto byte = static_cast<unsigned char>(c);
    if (is_ascii_alphanumeric(byte)) {
      key.push_back(c);
    } else {
      // The underscore is escaped too, as "_5f", so a literal one cannot pass for an escape.
      key.push_back('_');
      key.push_back(hex_digits[byte >> 4]);
      key.push_back(hex_digits[byte & 0x0f]);
    }
  }
  key.push_back('.');
  key.append(field);
  return key;
}

} // namespace

std::string model_action(std::string_view model_id, ModelAction action) {
  return model_key(model_id, model_action_name(action));
}

std::string cancel_remove(std::string_view model_id) {
  return model_key(model_id, "cancel_remove");
}

} // namespace settings::panes::agent_models_keys
