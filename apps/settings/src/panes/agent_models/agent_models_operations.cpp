// The local model operations: an agent's request turned into the press its
// button would make, the setup confirmation, and the models' own buttons.
// Each call to the service runs on the pane's one worker; a press that comes
// while the worker is out waits in the document for its answer.

#include "panes/agent_models/agent_models_keys.hpp"
#include "panes/agent_models/agent_models_labels.hpp"
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/agent_models/model_card.hpp"
#include "panes/agent_models/recommendation_card.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <algorithm>
#include <expected>
#include <variant>

namespace settings::panes {
namespace {

namespace keys = agent_models_keys;
namespace op = agent_model_operation;

constexpr std::string_view install_accepted = "Model installation request accepted by the local model manager";
constexpr std::string_view install_failed = "Installation could not start: ";
constexpr std::string_view release_not_offered = "That model release is not offered on this device.";
constexpr std::string_view model_not_available = "That local model is not available for this action.";

const InstalledLocalModel* find_model(const LocalModelSnapshot& snapshot, std::string_view id) {
  auto found = std::ranges::find_if(snapshot.models, [&](const auto& model) { return model.package.id == id; });
  return found == snapshot.models.end() ? nullptr : &*found;
}

// The model's press for the action, or the sentence that refuses it: the
// model is gone or does not offer the action in its phase.
std::expected<std::string, std::string>
model_press(const LocalModelSnapshot& snapshot, std::string_view id, ModelAction action) {
  const auto* model = find_model(snapshot, id);
  const auto offered = model != nullptr ? offered_model_actions(model->phase) : std::span<const ModelAction>();
  if (std::ranges::find(offered, action) == offered.end()) {
    return std::unexpected(std::string(model_not_available));
  }
  return keys::model_action(id, action);
}

// The key a request presses, as long as the snapshot can carry it out.
struct RequestPress {
  const LocalModelSnapshot& snapshot;

  std::expected<std::string, std::string> operator()(const op::StageAccelerator&) const {
    return std::string(keys::accelerator_setup);
  }
  std::expected<std::string, std::string> operator()(const op::Install& install) const {
    const auto& offered = snapshot.recommendation;
    if (!offered || offered->id != install.id || offered->revision != install.revision) {
      return std::unexpected(std::string(release_not_offered));
    }
    return std::string(keys::local_confirm);
  }
  std::expected<std::string, std::string> operator()(const op::Start& start) const {
    return model_press(snapshot, start.id, ModelAction::start);
  }
  std::expected<std::string, std::string> operator()(const op::Stop& stop) const {
    return model_press(snapshot, stop.id, ModelAction::stop);
  }
  // The package's own revision is installed, whatever the request names.
  std::expected<std::string, std::string> operator()(const op::Retry& retry) const {
    return model_press(snapshot, retry.id, ModelAction::retry);
  }
  std::expected<std::string, std::string> operator()(const op::Remove& remove) const {
    return model_press(snapshot, remove.id, ModelAction::remove);
  }
};

// The key a request names, whether or not the snapshot still offers it.
std::string request_key(const AgentModelOperation& operation) {
  struct Key {
    std::string operator()(const op::StageAccelerator&) const { return std::string(keys::accelerator_setup); }
    std::string operator()(const op::Install&) const { return std::string(keys::local_confirm); }
    std::string operator()(const op::Start& start) const { return keys::model_action(start.id, ModelAction::start); }
    std::string operator()(const op::Stop& stop) const { return keys::model_action(stop.id, ModelAction::stop); }
    std::string operator()(const op::Retry& retry) const { return keys::model_action(retry.id, ModelAction::retry); }
    std::string operator()(const op::Remove& remove) const {
      return keys::model_action(remove.id, ModelAction::remove);
    }
  };
  return std::visit(Key{}, operation);
}

AgentModelOperation model_operation(const LocalModelPackage& package, ModelAction action) {
  switch (action) {
  case ModelAction::start:
    return op::Start{package.id};
  case ModelAction::stop:
    return op::Stop{package.id};
  case ModelAction::remove:
    return op::Remove{package.id};
  case ModelAction::retry:
    break;
  }
  return op::Retry{package.id, package.revision};
}

} // namespace

bool AgentModelsPane::operation_running(const AgentModelOperation& operation) const {
  return status_attached && is_current_operation(operation_text(operation));
}

// A request is taken only while no call is out, so it is measured against
// the snapshot its press is carried out on. One that does not fit ends at
// once and presses nothing.
void AgentModelsPane::take_request(kavo_ui::StateDocument& document) {
  if (worker_busy()) {
    return;
  }
  auto request = take_request_of<AgentModelOperation>();
  if (!request) {
    return;
  }
  auto press = std::visit(RequestPress{snapshot}, *request);
  if (!press) {
    finish_operation(operation_text(*request), std::unexpected(press.error()));
    set_status_line(std::move(press.error()));
    return;
  }
  put_state(document, *press, true);
  taken_request = std::move(*request);
}

void AgentModelsPane::handle_setup(kavo_ui::StateDocument& document) {
  if (!take_state_flag(document, keys::local_setup)) {
    return;
  }
  if (snapshot.recommendation) {
    pending_install = snapshot.recommendation->id;
    request_rebuild();
  }
}

void AgentModelsPane::handle_cancel(kavo_ui::StateDocument& document) {
  if (!take_state_flag(document, keys::local_cancel)) {
    return;
  }
  pending_install.reset();
  request_rebuild();
}

void AgentModelsPane::handle_confirm(kavo_ui::StateDocument& document) {
  if (worker_busy() || !take_state_flag(document, keys::local_confirm)) {
    return;
  }
  if (!snapshot.recommendation) {
    return;
  }
  const LocalModelPackage package = *snapshot.recommendation;
  op::Install install{package.id, package.revision};
  if (pending_install != package.id && !operation_running(install)) {
    return;
  }
  pending_install.reset();
  request_rebuild();
  start_worker(ServiceCall{std::move(install),
                           std::string(install_accepted),
                           std::string(install_failed),
                           [package](const LocalModelService& service) { return service.install(package); }});
}

// Over the models as they are now: a refresh that answers meanwhile does not
// change which presses count.
void AgentModelsPane::handle_model_actions(kavo_ui::StateDocument& document) {
  const auto models = snapshot.models;
  for (const auto& model : models) {
    if (take_state_flag(document, keys::cancel_remove(model.package.id)) && pending_remove == model.package.id) {
      pending_remove.reset();
      request_rebuild();
    }
    for (auto action : offered_model_actions(model.phase)) {
      handle_model_action(document, model, action);
    }
  }
}

void AgentModelsPane::handle_model_action(kavo_ui::StateDocument& document,
                                          const InstalledLocalModel& model,
                                          ModelAction action) {
  const auto key = keys::model_action(model.package.id, action);
  const bool confirms_removal = action == ModelAction::remove &&
                                (pending_remove == model.package.id || operation_running(op::Remove{model.package.id}));
  // A first press of remove only asks; every other press calls the service
  // and so waits while a call is out.
  const bool calls_service = action != ModelAction::remove || confirms_removal;
  if ((calls_service && worker_busy()) || !take_state_flag(document, key)) {
    return;
  }
  const auto& package = model.package;
  if (!calls_service) {
    // The model's card asks, beside the confirmation.
    pending_remove = package.id;
    request_rebuild();
    return;
  }
  if (action == ModelAction::remove) {
    pending_remove.reset();
    request_rebuild();
  }
  const std::string label(model_action_label(action));
  std::function<ServiceOutcome(const LocalModelService&)> run;
  switch (action) {
  case ModelAction::start:
    run = [id = package.id](const LocalModelService& service) { return service.start(id); };
    break;
  case ModelAction::stop:
    run = [id = package.id](const LocalModelService& service) { return service.stop(id); };
    break;
  case ModelAction::remove:
    run = [id = package.id](const LocalModelService& service) { return service.remove(id); };
    break;
  case ModelAction::retry:
    run = [package](const LocalModelService& service) { return service.install(package); };
    break;
  }
  // A request's outcome goes out under its own text, even for a Retry that
  // named another revision than the package's own, which is installed.
  auto operation =
      taken_request && request_key(*taken_request) == key ? *taken_request : model_operation(package, action);
  start_worker(ServiceCall{std::move(operation),
                           label + " request accepted by the local model manager",
                           label + " failed: ",
                           std::move(run)});
}

std::vector<std::string> AgentModelsPane::confirmation_choices() const {
  std::vector<std::string> ids;
  if (pending_install) {
    ids.emplace_back(confirm_install_id);
    ids.emplace_back(cancel_install_id);
  }
  if (pending_remove) {
    ids.push_back(remove_button_id(*pending_remove));
    ids.push_back(cancel_remove_button_id(*pending_remove));
  }
  return ids;
}

void AgentModelsPane::close_confirmation() {
  pending_install.reset();
  pending_remove.reset();
  request_rebuild();
}

// A taken request whose press is still waiting once no call is out can no
// longer be carried out (its model went or changed phase meanwhile): it ends
// as one that did not fit when it came, and its press is withdrawn.
void AgentModelsPane::settle_taken_request(kavo_ui::StateDocument& document) {
  if (!taken_request) {
    return;
  }
  const auto key = request_key(*taken_request);
  if (!peek_state_flag(document, key)) {
    taken_request.reset();
    return;
  }
  if (worker_busy()) {
    return;
  }
  auto request = *std::exchange(taken_request, std::nullopt);
  put_state(document, key, false);
  auto press = std::visit(RequestPress{snapshot}, request);
  std::string refusal = press ? std::string(model_not_available) : std::move(press.error());
  finish_operation(operation_text(request), std::unexpected(refusal));
  set_status_line(std::move(refusal));
}

} // namespace settings::panes
