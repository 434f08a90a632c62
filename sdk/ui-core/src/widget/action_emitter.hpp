#pragma once
// The queue of a control bound to a published action. A change of the
// control's value becomes an invocation of that action (checked against its
// spec) and waits here until the runtime takes it through the control's
// take_control_invocation, oldest first. At most 64 wait: a new one evicts
// the oldest, with a warning.

#include <kavo_actions/action_address.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/control_invocation.hpp>

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

namespace kavo_ui {

inline constexpr std::size_t control_invocation_backlog_limit = 64;
inline constexpr std::string_view backlog_full_message = "control invocation backlog full; evicting oldest intent";

// The bounded FIFO under every emitter.
class InvocationBacklog {
public:
  // Appends the invocation; when the backlog is full the oldest one is
  // dropped first and the warning names the action's address.
  void push(kavo_actions::ControlInvocation invocation, const kavo_actions::ActionAddress& address);
  std::optional<kavo_actions::ControlInvocation> take();
  std::size_t size() const { return queued.size(); }
  bool empty() const { return queued.empty(); }
  const std::deque<kavo_actions::ControlInvocation>& entries() const { return queued; }

private:
  std::deque<kavo_actions::ControlInvocation> queued;
};

template <class T> class ActionEmitter {
public:
  explicit ActionEmitter(kavo_actions::ActionBinding<T> binding, bool enabled = true)
      : bound(std::move(binding)), enabled(enabled) {}

  // Queues the invocation of the bound action with the value. Arguments the
  // spec refuses give its error and leave the backlog as it was; a disabled
  // emitter accepts the value and queues nothing.
  std::expected<void, kavo_actions::ActionError> emit(T value) {
    if (!enabled) {
      return {};
    }
    auto invocation = bound.invocation(std::move(value));
    if (!invocation) {
      return std::unexpected(std::move(invocation.error()));
    }
    backlog.push(std::move(*invocation), kavo_actions::ActionAddress{bound.resource_id, bound.action_id});
    return {};
  }

  std::optional<kavo_actions::ControlInvocation> take() { return backlog.take(); }

  const kavo_actions::ActionBinding<T>& binding() const { return bound; }
  const InvocationBacklog& queued() const { return backlog; }
  bool is_enabled() const { return enabled; }

private:
  kavo_actions::ActionBinding<T> bound;
  InvocationBacklog backlog;
  bool enabled;
};

// The emitter of a parameterless action (a button): emitting takes no value.
template <> class ActionEmitter<void> {
public:
  explicit ActionEmitter(kavo_actions::ActionBinding<void> binding, bool enabled = true)
      : bound(std::move(binding)), enabled(enabled) {}

  std::expected<void, kavo_actions::ActionError> emit() {
    if (!enabled) {
      return {};
    }
    auto invocation = bound.invocation();
    if (!invocation) {
      return std::unexpected(std::move(invocation.error()));
    }
    backlog.push(std::move(*invocation), kavo_actions::ActionAddress{bound.resource_id, bound.action_id});
    return {};
  }

  std::optional<kavo_actions::ControlInvocation> take() { return backlog.take(); }

  const kavo_actions::ActionBinding<void>& binding() const { return bound; }
  const InvocationBacklog& queued() const { return backlog; }
  bool is_enabled() const { return enabled; }

private:
  kavo_actions::ActionBinding<void> bound;
  InvocationBacklog backlog;
  bool enabled;
};

} // namespace kavo_ui
