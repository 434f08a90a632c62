#pragma once
// The action host a pane holds to run typed actions against its state
// document, and the runtime's pieces of such a dispatch: the heads a typed
// action is reported against, the executor and its local transport.
//
// How actions of one type are encoded and run is the program's: it supplies
// TypedDispatch<Action> for each type it dispatches. The host reports a
// failed dispatch as the warning "action dispatch failed" and tells the
// caller nothing.

#include <kavo_actions/action_context.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/encoded_action.hpp>
#include <kavo_ui/app.hpp>
#include <kavo_ui/state_document.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

// The transport of a dispatch that stays inside this process.
class LocalTransport {
public:
  // Hands an executed action to the document's other replicas; a local
  // document has none.
  void replicate(const kavo_actions::EncodedAction& action);
  bool is_local() const { return true; }
};

// The heads a typed action on the document is to be reported against; none:
// this runtime keeps no history of typed actions.
std::optional<std::vector<ChangeHash>> typed_action_before(const StateDocument& document);
// Records a typed action between the two heads; nothing is kept here.
void report_typed_action(StateDocument& document,
                         const std::vector<ChangeHash>& before,
                         const std::vector<ChangeHash>& after);

// Executes the action on the document and hands it to the transport. The
// actor bytes name the writer.
std::expected<void, kavo_actions::ActionError> dispatch_by(StateDocument& document,
                                                           ExecutableAction& action,
                                                           const kavo_actions::EncodedAction& encoded,
                                                           LocalTransport& transport,
                                                           std::span<const std::uint8_t> actor);
std::expected<void, kavo_actions::ActionError> dispatch_by_with_context(StateDocument& document,
                                                                        ExecutableAction& action,
                                                                        const kavo_actions::EncodedAction& encoded,
                                                                        LocalTransport& transport,
                                                                        std::span<const std::uint8_t> actor,
                                                                        const kavo_actions::ActionContext& context);

class ActionHost;

// Specialised by the program for each action type it dispatches:
//   static std::expected<void, kavo_actions::ActionError>
//   run(ActionHost&, StateDocument&, std::string_view action_namespace, const Action&,
//       std::optional<kavo_actions::ActionContext>);
template <class Action> struct TypedDispatch;

// The warning of a failed dispatch, with the error's text and the namespace.
void warn_dispatch_failed(const kavo_actions::ActionError& error, std::string_view action_namespace);

class ActionHost {
public:
  // The host's own context, completing the one each dispatch gives.
  std::optional<kavo_actions::ActionContext> context;
  // The document's heads from before the first successful dispatch.
  std::optional<std::vector<ChangeHash>> starting_heads;
  // The last action dispatched successfully.
  std::optional<kavo_actions::EncodedAction> last_action;

  template <class Action>
  void dispatch_with_context(StateDocument& document,
                             std::string_view action_namespace,
                             const Action& action,
                             std::optional<kavo_actions::ActionContext> given) {
    auto done = TypedDispatch<Action>::run(*this, document, action_namespace, action, std::move(given));
    if (!done) {
      warn_dispatch_failed(done.error(), action_namespace);
    }
  }

  friend bool operator==(const ActionHost&, const ActionHost&) = default;
};

} // namespace kavo_ui
