#pragma once
// What an action tells its callers about itself: tags naming what it touches,
// an optional schema object and five one-byte markers whose values the
// program fixes per kind of action.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo_actions {

struct ActionContract {
  std::vector<std::string> tags;
  std::optional<nlohmann::ordered_json> schema;
  std::array<std::uint8_t, 5> markers{0, 2, 0, 1, 3};

  // The contract a new spec of this mode starts with: no tags, no schema,
  // markers (0, 0, 0, 0, 1) for mode 2 and (0, 2, 0, 1, 3) otherwise.
  static ActionContract default_for_mode(std::uint8_t mode);

  friend bool operator==(const ActionContract&, const ActionContract&) = default;
};

} // namespace kavo_actions
