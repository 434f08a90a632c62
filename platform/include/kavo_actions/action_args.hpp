#pragma once
// The arguments of one action invocation: named JSON values in the order the
// caller gave them.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kavo_actions {

struct ActionArgs {
  // Always an object; member order is the caller's.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();

  // Sets a member; a name given again keeps its first position.
  ActionArgs& set(std::string name, nlohmann::ordered_json value) {
    values[std::move(name)] = std::move(value);
    return *this;
  }

  // The member's value, or null when the arguments do not name it.
  const nlohmann::ordered_json* get(std::string_view name) const {
    if (!values.is_object()) {
      return nullptr;
    }
    auto it = values.find(std::string(name));
    return it == values.end() ? nullptr : &*it;
  }

  // The getters answer none for a missing member or one of another JSON type.
  std::optional<bool> boolean(std::string_view name) const {
    const auto* v = get(name);
    if (v == nullptr || !v->is_boolean()) {
      return std::nullopt;
    }
    return v->get<bool>();
  }

  std::optional<double> number(std::string_view name) const {
    const auto* v = get(name);
    if (v == nullptr || !v->is_number()) {
      return std::nullopt;
    }
    return v->get<double>();
  }

  std::optional<std::string> text(std::string_view name) const {
    const auto* v = get(name);
    if (v == nullptr || !v->is_string()) {
      return std::nullopt;
    }
    return v->get<std::string>();
  }

  bool empty() const { return !values.is_object() || values.empty(); }

  friend bool operator==(const ActionArgs&, const ActionArgs&) = default;
};

} // namespace kavo_actions
