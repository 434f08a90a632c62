#pragma once
// The accessibility record a widget reports, and the control action bindings
// the runtime derives from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo_ui {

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

  friend bool operator==(const AccessibilityRecord&, const AccessibilityRecord&) = default;
};

// A control of the tree bound to a published action, as the runtime offers it
// to assistive technology and agents.
struct ControlActionBinding {
  std::string action_address;
  std::optional<std::uint64_t> node_key;

  friend bool operator==(const ControlActionBinding&, const ControlActionBinding&) = default;
};

// No record, or a record without an action address, binds nothing; a record
// with an address binds that one action.
inline std::vector<ControlActionBinding> semantic_action_bindings(const std::optional<AccessibilityRecord>& record) {
  if (!record || !record->action_address) {
    return {};
  }
  return {ControlActionBinding{*record->action_address, record->node_key}};
}

} // namespace kavo_ui
