/*
 * Executes an action on the state document and, once that succeeds, passes its encoded form to the
 * transport. dispatch_by_with_context goes through dispatch_by, so both entry points keep the same
 * order and return the same errors. A failure goes back to the caller, and warn_dispatch_failed
 * can log it with the action's namespace.
 */
#include <kavo_ui/action_host.hpp>

#include <logging/log.hpp>

#include <string>

namespace kavo_ui {

void LocalTransport::replicate(const kavo_actions::EncodedAction&) {
}

// Without a value there are no earlier change hashes for a caller to compare with.
std::optional<std::vector<ChangeHash>> typed_action_before(const StateDocument&) {
  return std::nullopt;
}

void report_typed_action(StateDocument&, const std::vector<ChangeHash>&, const std::vector<ChangeHash>&) {
}

std::expected<void, kavo_actions::ActionError> dispatch_by(StateDocument& document,
                                                           ExecutableAction& action,
                                                           const kavo_actions::EncodedAction& encoded,
                                                           LocalTransport& transport,
                                                           std::span<const std::uint8_t>) {
  auto done = action.execute(document);
  if (!done) {
    // Returning here keeps a failed action from the transport, so only what the local document
    // accepted is replicated.
    return done;
  }
  transport.replicate(encoded);
  return {};
}

std::expected<void, kavo_actions::ActionError> dispatch_by_with_context(StateDocument& document,
                                                                        ExecutableAction& action,
                                                                        const kavo_actions::EncodedAction& encoded,
                                                                        LocalTransport& transport,
                                                                        std::span<const std::uint8_t> actor,
                                                                        const kavo_actions::ActionContext&) {
  return dispatch_by(document, action, encoded, transport, actor);
}

void warn_dispatch_failed(const kavo_actions::ActionError& error, std::string_view action_namespace) {
  logging::warn_target("kavo_ui",
                       "kavo_ui::action_host",
                       "action dispatch failed",
                       {{"error", error.display()}, {"namespace", std::string(action_namespace)}});
}

} // namespace kavo_ui
