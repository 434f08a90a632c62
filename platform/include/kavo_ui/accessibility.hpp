#pragma once
// The accessibility record a widget reports, and the control action bindings
// the runtime derives from it.

#include <kavo_actions/action_spec.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

// The node key of an action address: 64-bit FNV-1a over the address's bytes
// followed by one byte 0xFF, so the empty address still has a key of its own.
constexpr std::uint64_t action_address_node_key(std::string_view address) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (char c : address) {
    mix(static_cast<unsigned char>(c));
  }
  mix(0xFF);
  return hash;
}

struct AccessibilityRecord {
  std::optional<std::uint64_t> node_key;
  std::optional<std::string> id;
  // The encoded address of the action this node stands for.
  std::optional<std::string> action_address;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::uint8_t role = 0;
  bool focused = false;
  bool focusable = false;
  bool selected = false;

  // Setters that chain; each replaces the value it sets.
  AccessibilityRecord& with_value(std::string text) & {
    value = std::move(text);
    return *this;
  }
  AccessibilityRecord&& with_value(std::string text) && { return std::move(with_value(std::move(text))); }

  AccessibilityRecord& with_description(std::string_view text) & {
    description = std::string(text);
    return *this;
  }
  AccessibilityRecord&& with_description(std::string_view text) && { return std::move(with_description(text)); }

  AccessibilityRecord& with_id(std::string_view text) & {
    id = std::string(text);
    return *this;
  }
  AccessibilityRecord&& with_id(std::string_view text) && { return std::move(with_id(text)); }

  // The node stands for the action at this encoded address: the address also
  // becomes the node's id and gives it its key.
  AccessibilityRecord& with_action_address(std::string address) & {
    node_key = action_address_node_key(address);
    id = address;
    action_address = std::move(address);
    return *this;
  }
  AccessibilityRecord&& with_action_address(std::string address) && {
    return std::move(with_action_address(std::move(address)));
  }

  AccessibilityRecord& with_name(std::string_view text) & {
    name = std::string(text);
    return *this;
  }
  AccessibilityRecord&& with_name(std::string_view text) && { return std::move(with_name(text)); }

  friend bool operator==(const AccessibilityRecord&, const AccessibilityRecord&) = default;
};

// A control of the tree bound to a published action, as the runtime offers it
// to assistive technology and agents. A bound control adds a copy of the
// action it is bound to: some controls are bound to actions that the
// published tree does not carry (a form's "save-form"), and the invocation
// road finds them here.
struct ControlActionBinding {
  std::string action_address;
  std::optional<std::uint64_t> node_key;
  std::optional<kavo_actions::ActionSpec> spec;

  friend bool operator==(const ControlActionBinding&, const ControlActionBinding&) = default;
};

// No record, or a record without an action address, binds nothing; a record
// with an address binds that one action.
inline std::vector<ControlActionBinding> semantic_action_bindings(const std::optional<AccessibilityRecord>& record) {
  if (!record || !record->action_address) {
    return {};
  }
  return {ControlActionBinding{*record->action_address, record->node_key, std::nullopt}};
}

} // namespace kavo_ui
