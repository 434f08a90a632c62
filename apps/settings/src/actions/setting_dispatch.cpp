/*
 * Runs a settings action on a document for a host and records the outcome in that host. Panes call
 * dispatch_setting_action, which adds the Settings application's context and goes through the
 * host. The TypedDispatch specialization forwards to dispatch_typed_action, which encodes the
 * action, settles the context, executes, and updates the host only on success.
 */
#include "actions/setting_dispatch.hpp"

#include "actions/action_contexts.hpp"
#include "actions/set_setting.hpp"
#include "actions/settings_action_encoding.hpp"
#include "operations/operation_text.hpp"

#include <utility>

namespace settings {
namespace {

std::optional<kavo_actions::ActionContext> settle_context(const kavo_ui::ActionHost& host,
                                                          std::optional<kavo_actions::ActionContext> given) {
  // With both contexts present, the given one is the base and the host's completes it. With one,
  // that one is used as it is; with neither, the result is empty and the dispatch runs without a
  // context.
  if (host.context && given) {
    return kavo_actions::ActionContext::enriched_by(std::move(*given), *host.context);
  }
  if (host.context) {
    return host.context;
  }
  return given;
}

} // namespace

std::expected<void, kavo_actions::ActionError> dispatch_typed_action(kavo_ui::ActionHost& host,
                                                                     kavo_ui::StateDocument& document,
                                                                     std::string_view action_namespace,
                                                                     const SettingsAction& action,
                                                                     std::optional<kavo_actions::ActionContext> given) {
  auto encoded = encoded_action(action_namespace, action);
  if (!encoded) {
    return std::unexpected(std::move(encoded.error()));
  }
  const std::optional<std::vector<kavo_ui::ChangeHash>> reported = kavo_ui::typed_action_before(document);
  // The heads have to be taken before the dispatch, because afterwards they would already include
  // its change.
  std::vector<kavo_ui::ChangeHash> heads_before = reported ? *reported : document.get_heads();
  const std::vector<std::uint8_t> actor = document.get_actor().to_bytes();
  const std::optional<kavo_actions::ActionContext> context = settle_context(host, std::move(given));
  kavo_ui::LocalTransport transport;
  SettingsActionObject object(action);

  auto done = context ? kavo_ui::dispatch_by_with_context(document, object, *encoded, transport, actor, *context)
                      : kavo_ui::dispatch_by(document, object, *encoded, transport, actor);
  // Leaving here keeps the host's starting heads and last action as they were.
  if (!done) {
    return done;
  }
  // Reporting needs the heads from before as its starting point, so it happens only when
  // typed_action_before supplied them.
  if (reported) {
    kavo_ui::report_typed_action(document, *reported, document.get_heads());
  }
  // Set once and then kept: after dispatching A and then B, starting_heads is still the state
  // before A, while last_action is B. Together they span the whole run of dispatches.
  if (!host.starting_heads) {
    host.starting_heads = std::move(heads_before);
  }
  host.last_action = std::move(*encoded);
  return {};
}

void dispatch_setting_action(kavo_ui::ActionHost& host,
                             kavo_ui::StateDocument& document,
                             const SettingsAction& action) {
  host.dispatch_with_context(document,
                             settings_action_namespace,
                             action,
                             setting_action_context(settings_context_app_id, settings_context_app_name, action));
}

} // namespace settings
