#pragma once
// A control's binding to an action its section always publishes. The
// binding is looked up on a tree the program builds itself, so a missing one
// is a fault of the program, never of input or files: it stops there.

#include "faults/fatal.hpp"

#include <logging/log.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {

// The binding, or a stop naming `invariant` (with `fields`) for `module`.
template <class Binding>
Binding required_binding(std::optional<Binding> binding,
                         std::string_view module,
                         std::string_view invariant,
                         std::vector<logging::Field> fields = {}) {
  if (!binding) {
    fatal(module, invariant, std::move(fields));
  }
  return std::move(*binding);
}

} // namespace settings
