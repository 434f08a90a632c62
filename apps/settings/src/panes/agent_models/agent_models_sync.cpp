// The pane's sync: the worker's answer, the first seed, the accelerator
// press, the local model operations, then polling on the frame's clock.

#include "panes/agent_models/agent_models_keys.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include "actions/state_values.hpp"
#include "agent_providers/local_provider.hpp"
#include "state/local_state.hpp"

#include <chrono>
#include <variant>

namespace settings::panes {
namespace {

namespace keys = agent_models_keys;

// While work is in progress the service is asked at most this often.
constexpr auto refresh_interval = std::chrono::milliseconds(750);

constexpr std::string_view accelerator_accepted = "Accelerator setup request accepted by the local model manager";
constexpr std::string_view accelerator_failed = "Accelerator setup could not start: ";
constexpr std::string_view unavailable_prefix = "The local model service is unavailable (";
constexpr std::string_view unavailable_suffix =
    "). Install or start kavo-model-manager to inspect hardware, install models, or manage local model lifecycle.";
constexpr std::string_view refresh_failed = "Could not refresh local models: ";

} // namespace

void AgentModelsPane::sync(kavo_ui::StateDocument& frame_document, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(frame_document);
  take_answer(document, context.now);
  follow_providers();
  if (seed_pending) {
    seed(document);
  }
  if (loaded) {
    take_request(document);
    handle_accelerator(document);
    handle_setup(document);
    handle_cancel(document);
    handle_confirm(document);
    handle_model_actions(document);
    settle_taken_request(document);
    update(context.now);
  }
  // The local profile may have moved with a snapshot taken above.
  follow_providers();
  sync_content(document, context);
  // A changed page is built here, so its buttons read the document before
  // they are first drawn.
  build_changed_content(document, context);
}

void AgentModelsPane::follow_providers() {
  if (auto notice = kavo_ui::take(providers->notice())) {
    provider_line = std::move(*notice);
    request_rebuild();
  }
  auto current = agent_provider_config::ProviderConfig::load();
  if (current != shown_providers) {
    shown_providers = std::move(current);
    request_rebuild();
  }
}

// No press recorded before the pane existed counts; the first snapshot is
// asked for.
void AgentModelsPane::seed(kavo_ui::StateDocument& document) {
  for (auto key : keys::fixed) {
    put_state(document, key, false);
  }
  seed_pending = false;
  start_refresh();
}

void AgentModelsPane::handle_accelerator(kavo_ui::StateDocument& document) {
  // A press waits in the document while the service answers another call.
  if (worker_busy() || !take_state_flag(document, keys::accelerator_setup)) {
    return;
  }
  start_call(ServiceCall{
      {agent_model_operation::StageAccelerator{}, std::string(accelerator_accepted), std::string(accelerator_failed)},
      [](const LocalModelService& service) { return service.stage_accelerator(); }});
}

bool AgentModelsPane::update(kavo_ui::Instant now) {
  const bool in_progress = work_in_progress(snapshot);
  const bool due = !last_refresh || now.to_steady() - last_refresh->to_steady() >= refresh_interval;
  if (in_progress && due && !worker_busy()) {
    start_refresh();
  }
  return in_progress;
}

void AgentModelsPane::take_answer(kavo_ui::StateDocument& document, kavo_ui::Instant now) {
  // A call taken over from an earlier page ends on the snapshot this page
  // took first.
  if (loaded) {
    take_call_end(now);
  }
  if (!answers) {
    return;
  }
  auto received = answers->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  answers.reset();
  ServiceAnswer answer = received ? std::move(*received) : stopped_answer();
  auto taken = answer.refreshed ? std::move(*answer.refreshed) : std::unexpected(answer.outcome.error());
  if (!loaded) {
    take_first_snapshot(document, std::move(taken));
    last_refresh = now;
    return;
  }
  refresh(std::move(taken), now);
}

void AgentModelsPane::take_first_snapshot(kavo_ui::StateDocument& document,
                                          std::expected<LocalModelSnapshot, std::string> taken) {
  loaded = true;
  request_rebuild();
  if (!taken) {
    service_available = false;
    status_line = std::string(unavailable_prefix) + taken.error() + std::string(unavailable_suffix);
    snapshot = fallback_snapshot(meminfo);
    return;
  }
  service_available = true;
  status_line.reset();
  snapshot = std::move(*taken);
  if (sync_provider_on_refresh) {
    sync_local_model_provider(snapshot.models);
  }
  // The presses of the models' buttons count from the models shown now.
  for (const auto& model : snapshot.models) {
    for (auto action : offered_model_actions(model.phase)) {
      put_state(document, keys::model_action(model.package.id, action), false);
    }
  }
}

void AgentModelsPane::refresh(std::expected<LocalModelSnapshot, std::string> taken, kavo_ui::Instant now) {
  last_refresh = now;
  if (!taken) {
    // The last snapshot stays for the refresh that succeeds again.
    service_available = false;
    set_status_line(std::string(refresh_failed) + taken.error());
    request_rebuild();
    return;
  }
  if (!service_available || *taken != snapshot) {
    request_rebuild();
  }
  service_available = true;
  snapshot = std::move(*taken);
  if (sync_provider_on_refresh) {
    sync_local_model_provider(snapshot.models);
  }
  set_status_line(std::nullopt);
}

void AgentModelsPane::take_call_end(kavo_ui::Instant now) {
  if (!call_held || !call_held->ended()) {
    return;
  }
  const auto ended = std::move(*call_held);
  call_held.reset();
  if (!ended.outcome()) {
    set_status_line(ended.outcome().error());
    return;
  }
  if (auto refreshed = ended.end()->refreshed) {
    refresh(std::move(*refreshed), now);
  }
}

} // namespace settings::panes
