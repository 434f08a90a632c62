/*
 * Implements the bounded first-in, first-out queue that an emitter fills and the runtime empties.
 */
#include <widget/action_emitter.hpp>

#include <logging/log.hpp>

#include <string>

namespace kavo_ui {
namespace {

constexpr std::string_view log_target = "kavo_ui";
constexpr std::string_view log_module = "kavo_ui::action_emitter";

} // namespace

void InvocationBacklog::push(kavo_actions::ControlInvocation invocation, const kavo_actions::ActionAddress& address) {
  // Evicting before the append keeps the bound: with 64 waiting, one leaves and the new one makes
  // it 64 again.
  if (queued.size() >= control_invocation_backlog_limit) {
    queued.pop_front();
    logging::warn_target(
        log_target,
        log_module,
        backlog_full_message,
        {{"action", address.debug_text()}, {"limit", std::to_string(control_invocation_backlog_limit)}});
  }
  queued.push_back(std::move(invocation));
}

std::optional<kavo_actions::ControlInvocation> InvocationBacklog::take() {
  if (queued.empty()) {
    return std::nullopt;
  }
  // Moved out before pop_front, which destroys the element and would leave a reference to it
  // dangling.
  kavo_actions::ControlInvocation oldest = std::move(queued.front());
  queued.pop_front();
  return oldest;
}

} // namespace kavo_ui
