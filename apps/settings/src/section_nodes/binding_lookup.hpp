#pragma once
// The section lookups answer none, not an error, for an action the built
// section does not publish.

#include "actions/control_bindings.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace settings {

template <class T, class Encoder>
std::optional<kavo_actions::ActionBinding<T>>
optional_binding(const kavo_actions::Resource& section, std::string_view action_id, Encoder encoder) {
  auto binding = find_typed_binding<T, Encoder>(section, action_id, std::move(encoder));
  if (!binding) {
    return std::nullopt;
  }
  return std::move(*binding);
}

} // namespace settings
