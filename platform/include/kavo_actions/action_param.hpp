#pragma once
// One parameter of an action: the argument name the encoder reads, its JSON
// kind, its choices and whether it must be given.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo_actions {

enum class ParamKind : std::uint8_t { text, number, boolean };

struct ActionParam {
  // The accepted choices, offered to callers; empty unless set.
  std::vector<std::string> options;
  std::string name;
  std::string description;
  ParamKind kind = ParamKind::text;
  std::optional<nlohmann::ordered_json> schema;
  // 1: the argument must be given; 0: it may be left out.
  std::uint8_t required = 1;
  // Kept for the runtime; 0 in every parameter.
  std::uint8_t reserved = 0;

  static ActionParam with_schema(ActionParam param, nlohmann::ordered_json schema);

  friend bool operator==(const ActionParam&, const ActionParam&) = default;
};

// "text", "number" or "boolean".
const char* param_kind_name(ParamKind kind);

} // namespace kavo_actions
