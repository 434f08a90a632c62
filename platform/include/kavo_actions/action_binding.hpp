#pragma once
// A control bound to one published action: which action of which resource,
// a copy of its spec, and the encoder from the control's value to arguments.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/control_invocation.hpp>
#include <kavo_actions/resource.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_actions {

template <typename T> struct ActionBinding {
  using ValueEncoder = std::function<ActionArgs(T)>;

  std::string resource_id;
  std::string action_id;
  ActionSpec spec;
  std::shared_ptr<const ValueEncoder> encoder;

  // Encodes the value and checks the arguments against the action spec; refused
  // arguments give build_json's error and no invocation.
  std::expected<ControlInvocation, ActionError> invocation(T value) const {
    ActionArgs args = encoder ? (*encoder)(std::move(value)) : ActionArgs{};
    if (auto checked = ActionSpec::build_json(spec, args); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    return ControlInvocation{resource_id, action_id, std::move(args)};
  }
};

// The binding of a parameterless action (a button).
template <> struct ActionBinding<void> {
  std::string resource_id;
  std::string action_id;
  ActionSpec spec;

  // The first action with the id on the node's own action list (children are
  // not searched), when it takes no parameters; otherwise none.
  static std::optional<ActionBinding<void>> unit_for(const Resource& resource, std::string_view action_id);

  std::expected<ControlInvocation, ActionError> invocation() const {
    ActionArgs args;
    if (auto checked = ActionSpec::build_json(spec, args); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    return ControlInvocation{resource_id, action_id, std::move(args)};
  }
};

} // namespace kavo_actions
