/*
 * Turns a snapshot of local models into the Agent Models node. Accelerator setup becomes an action
 * on the section itself, while the recommended package and the installed models become child nodes
 * with their own actions. Which actions appear depends on the state in the snapshot, and payloads
 * are fixed from it, so a changed state needs a new tree. A spec that cannot be made leaves out
 * its action but not the node that would hold it.
 */
#include "section_resources/agent_models_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "local_models/local_model_service.hpp"
#include "local_models/model_actions.hpp"
#include "section_resources/section_nodes.hpp"

#include <array>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

namespace op = agent_model_operation;

const std::vector<std::string_view> accelerator_tags = {"device-local", "agent-models", "live-accelerator"};
const std::vector<std::string_view> package_tags = {"device-local", "agent-models", "signed-package"};
const std::vector<std::string_view> model_tags = {"device-local", "agent-models", "live-model"};
const std::vector<std::string_view> removal_tags = {"device-local", "agent-models", "live-model", "destructive"};

struct ModelActionRow {
  ModelAction action;
  std::string_view label;
};

// The rows must stay in the order of ModelAction's numeric values: model_action_spec indexes by
// value and does not compare the action member. A misplaced row would put one action's label on
// another's operation.
constexpr std::array<ModelActionRow, 4> model_action_rows = {{
    {ModelAction::start, "Start local model"},
    {ModelAction::stop, "Stop local model"},
    {ModelAction::remove, "Remove local model"},
    {ModelAction::retry, "Retry model installation"},
}};

Resource with_optional(Resource node, std::optional<ActionSpec> spec) {
  return spec ? Resource::with_action(std::move(node), std::move(*spec)) : node;
}

// Error counts as offered too, so setup can be requested again after a failure; in other states
// the action is absent.
bool accelerator_offered(const AcceleratorSetup& setup) {
  return std::holds_alternative<accelerator_setup_state::Available>(setup.status) ||
         std::holds_alternative<accelerator_setup_state::Error>(setup.status);
}

// The package node appears even where local setup is not allowed, but then without "install". The
// payload pins the revision in the snapshot along with the id.
Resource package_node(const LocalModelSnapshot& snapshot, const LocalModelPackage& package) {
  auto node = new_resource_owned(
      std::string(agent_model_package_id_prefix) + package.id, agent_model_package_type, package.name);
  if (!local_setup_allowed(snapshot)) {
    return node;
  }
  return with_optional(std::move(node),
                       agent_model_operation_spec("install",
                                                  "Accept license and install on this device",
                                                  op::Install{package.id, package.revision},
                                                  package_tags));
}

// Pairs the action's name and label with its operation. Retry carries the package revision as
// install does; start, stop and remove need just the id. An action value beyond the table makes
// at() throw.
std::optional<ActionSpec> model_action_spec(const LocalModelPackage& package, ModelAction action) {
  const auto& row = model_action_rows.at(static_cast<std::size_t>(action));
  const std::string name(model_action_name(action));
  switch (action) {
  case ModelAction::start:
    return agent_model_operation_spec(name, std::string(row.label), op::Start{package.id}, model_tags);
  case ModelAction::stop:
    return agent_model_operation_spec(name, std::string(row.label), op::Stop{package.id}, model_tags);
  case ModelAction::retry:
    return agent_model_operation_spec(
        name, std::string(row.label), op::Retry{package.id, package.revision}, model_tags);
  case ModelAction::remove:
    break;
  }
  // Removal leaves the switch to get here because it alone uses removal_tags and needs the
  // destructive mark, which can be added once the spec is known to exist.
  auto spec = agent_model_operation_spec(name, std::string(row.label), op::Remove{package.id}, removal_tags);
  return spec ? std::optional(ActionSpec::destructive(std::move(*spec))) : std::nullopt;
}

Resource model_node(const InstalledLocalModel& model) {
  auto node =
      new_resource_owned(std::string(agent_model_id_prefix) + model.package.id, agent_model_type, model.package.name);
  // The model's phase decides which actions are offered, and they are added in the order
  // offered_model_actions gives.
  for (auto action : offered_model_actions(model.phase)) {
    node = with_optional(std::move(node), model_action_spec(model.package, action));
  }
  return node;
}

Resource with_local_models(Resource node, const LocalModelSnapshot& snapshot) {
  if (snapshot.accelerator_setup && accelerator_offered(*snapshot.accelerator_setup)) {
    node =
        with_optional(std::move(node),
                      agent_model_operation_spec(
                          "stage-accelerator", "Set up accelerator support", op::StageAccelerator{}, accelerator_tags));
  }
  // The recommendation is added ahead of the installed models and does not pass through
  // first_entries, so it takes none of their places.
  if (snapshot.recommendation) {
    node = Resource::with_child(std::move(node), package_node(snapshot, *snapshot.recommendation));
  }
  for (const auto& model : first_entries(snapshot.models)) {
    node = Resource::with_child(std::move(node), model_node(model));
  }
  return node;
}

} // namespace

// A failed snapshot still gives a section node with its id, type and title, but no actions or
// children; the error text is not passed on.
Resource agent_models_section(const std::expected<LocalModelSnapshot, std::string>& snapshot) {
  const SettingsSection section = SettingsSection::agent_models;
  auto node = new_resource_owned_id(section_resource_id(section), section_node_type(section), section.title());
  if (!snapshot) {
    return node;
  }
  return with_local_models(std::move(node), *snapshot);
}

Resource agent_models_section() {
  return agent_models_section(local_model_snapshot());
}

} // namespace settings
