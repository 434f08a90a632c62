/*
 * Builds the node for agent models: add actions and a child for each published remote provider,
 * then, if a local model snapshot was obtained, the accelerator action, the recommended package
 * and the installed models. Each helper takes a node by value and returns it extended, so the
 * caller must keep the returned node. Actions carry their operation, with the id of the provider
 * or model, from the moment the node is built; only the provider details are put together later,
 * by ProviderDetailsDecoder from the caller's input. agent_model_action_binding then finds actions
 * in a finished section by node and action id.
 */
#include "section_nodes/agent_models_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "actions/typed_action.hpp"
#include "local_models/local_model_service.hpp"
#include "local_models/model_actions.hpp"
#include "operations/operation_text.hpp"
#include "section_nodes/section_nodes.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

namespace op = agent_model_operation;
namespace provider_op = agent_provider_operation;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderPlacement;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;

const std::vector<std::string_view> accelerator_tags = {"device-local", "agent-models", "live-accelerator"};
const std::vector<std::string_view> package_tags = {"device-local", "agent-models", "signed-package"};
const std::vector<std::string_view> model_tags = {"device-local", "agent-models", "live-model"};
// The tags of model_tags plus "destructive". Removal is also passed through
// ActionSpec::destructive, so both markings should be kept together.
const std::vector<std::string_view> removal_tags = {"device-local", "agent-models", "live-model", "destructive"};

struct ModelActionRow {
  ModelAction action;
  std::string_view label;
};

// model_action_spec picks a row by the numeric value of ModelAction, so the rows must stand in the
// order of the enumerators. A row out of place would put the wrong label on an action without any
// error.
constexpr std::array<ModelActionRow, 4> model_action_rows = {{
    {ModelAction::start, "Start local model"},
    {ModelAction::stop, "Stop local model"},
    {ModelAction::remove, "Remove local model"},
    {ModelAction::retry, "Retry model installation"},
}};

// Lets a spec that could not be built drop out: the node comes back without that action, and the
// rest of the section is still published.
Resource with_optional(Resource node, std::optional<ActionSpec> spec) {
  return spec ? Resource::with_action(std::move(node), std::move(*spec)) : node;
}

// Error counts as well as Available, so setup can be started again after a failure. In any other
// state the action is left out.
bool accelerator_offered(const AcceleratorSetup& setup) {
  return std::holds_alternative<accelerator_setup_state::Available>(setup.status) ||
         std::holds_alternative<accelerator_setup_state::Error>(setup.status);
}

Resource package_node(const LocalModelSnapshot& snapshot, const LocalModelPackage& package) {
  auto node = new_resource_owned(
      std::string(agent_model_package_id_prefix) + package.id, agent_model_package_type, package.name);
  // The recommendation stays visible as a node even when setup is not allowed; only its install
  // action is missing.
  if (!local_setup_allowed(snapshot)) {
    return node;
  }
  // The operation holds the revision as well as the id, both taken from the snapshot this node was
  // built from, as Retry does below.
  return with_optional(std::move(node),
                       agent_model_operation_spec("install",
                                                  "Accept license and install on this device",
                                                  op::Install{package.id, package.revision},
                                                  package_tags));
}

std::optional<ActionSpec> model_action_spec(const LocalModelPackage& package, ModelAction action) {
  // at() throws for a value beyond the table, so a new ModelAction needs a row here as well as a
  // case below.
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
  // Leaves the switch because removal, unlike the other three, needs its spec wrapped as
  // destructive before it is returned.
  case ModelAction::remove:
    break;
  }
  auto spec = agent_model_operation_spec(name, std::string(row.label), op::Remove{package.id}, removal_tags);
  // The wrapper needs an actual spec, so an empty result is passed on as empty instead of being
  // dereferenced.
  return spec ? std::optional(ActionSpec::destructive(std::move(*spec))) : std::nullopt;
}

Resource model_node(const InstalledLocalModel& model) {
  auto node =
      new_resource_owned(std::string(agent_model_id_prefix) + model.package.id, agent_model_type, model.package.name);
  // The phase decides which actions appear, so a section built earlier may offer actions that no
  // longer fit the model's phase.
  for (auto action : offered_model_actions(model.phase)) {
    node = with_optional(std::move(node), model_action_spec(model.package, action));
  }
  return node;
}

// Yields the same two texts that the add actions pass to provider_op::Add. Any protocol other than
// anthropic comes out as "openai-compatible", so a third one would need its own case here and in
// provider_node.
std::string_view protocol_text(ProviderProtocol protocol) {
  return protocol == ProviderProtocol::anthropic ? "anthropic" : "openai-compatible";
}

std::optional<ActionSpec>
provider_spec(std::string_view id, std::string label, const AgentProviderOperation& operation) {
  return agent_provider_operation_spec(id, std::move(label), operation);
}

// The provider id is stored in the decoder and is not an input, so the caller supplies only the
// name, endpoint and model.
ActionSpec provider_details_spec(const std::string& provider_id) {
  auto model = text_param(param_model, "Default model id");
  // The model may be left out; the decoder then passes it on as absent, not as an empty text.
  model.required = 0;
  auto spec = typed_input_action(
      "set-details",
      "Update provider details",
      "Provider name",
      kavo_actions::mode_effect,
      provider_op::kind,
      {text_param(param_label, "Provider name"), text_param(param_endpoint, "HTTPS API endpoint"), std::move(model)},
      ProviderDetailsDecoder{provider_id});
  return ActionSpec::with_contract(std::move(spec), agent_provider_contract());
}

Resource provider_node(const ProviderProfile& profile) {
  auto node = new_resource_owned(
      std::string(agent_provider_id_prefix) + profile.id, agent_provider_type, profile.display_label());
  // Only the protocol not in use is offered: an anthropic profile gets "Use openai-compatible
  // protocol", and the operation carries that same text.
  const auto other = profile.protocol == ProviderProtocol::anthropic ? ProviderProtocol::openai_compatible
                                                                     : ProviderProtocol::anthropic;
  const std::string other_text(protocol_text(other));
  node = with_optional(std::move(node),
                       provider_spec("set-protocol",
                                     "Use " + other_text + " protocol",
                                     provider_op::SetProtocol{profile.id, other_text}));
  // One of the two is published, depending on the current state, so a lookup of "enable" on an
  // enabled provider finds no action.
  node = with_optional(std::move(node),
                       profile.enabled
                           ? provider_spec("disable", "Disable provider", provider_op::SetEnabled{profile.id, false})
                           : provider_spec("enable", "Enable provider", provider_op::SetEnabled{profile.id, true}));
  auto remove = provider_spec("remove", "Remove provider", provider_op::Remove{profile.id});
  node = with_optional(std::move(node), remove ? std::optional(ActionSpec::destructive(std::move(*remove))) : remove);
  node = Resource::with_action(std::move(node), provider_details_spec(profile.id));
  // A provider without a selected model cannot be made the default, so the action is withheld
  // until one is set.
  if (profile.selected_model) {
    node = with_optional(std::move(node),
                         provider_spec("set-default", "Use by default", provider_op::SetDefault{profile.id}));
  }
  return node;
}

Resource with_providers(Resource node, const ProviderConfig& config) {
  node = with_optional(std::move(node),
                       provider_spec("add-anthropic", "Add Anthropic provider", provider_op::Add{"anthropic"}));
  node = with_optional(
      std::move(node),
      provider_spec("add-openai-compatible", "Add compatible API provider", provider_op::Add{"openai-compatible"}));
  // Counts published nodes, not profiles visited. With one local and two remote profiles it ends
  // at 2, so the local one uses up none of the limit.
  std::size_t published = 0;
  for (const auto& profile : config.providers) {
    // The local model service keeps the device's own profile.
    if (profile.placement == ProviderPlacement::local) {
      continue;
    }
    // Tested before adding, so at most max_live_nodes providers get a node; later profiles in the
    // configuration's order are left out.
    if (published == max_live_nodes) {
      break;
    }
    node = Resource::with_child(std::move(node), provider_node(profile));
    ++published;
  }
  return node;
}

// The accelerator action belongs to the section node itself, while the recommendation and the
// models become children, after the providers.
Resource with_local_models(Resource node, const LocalModelSnapshot& snapshot) {
  if (snapshot.accelerator_setup && accelerator_offered(*snapshot.accelerator_setup)) {
    node =
        with_optional(std::move(node),
                      agent_model_operation_spec(
                          "stage-accelerator", "Set up accelerator support", op::StageAccelerator{}, accelerator_tags));
  }
  if (snapshot.recommendation) {
    node = Resource::with_child(std::move(node), package_node(snapshot, *snapshot.recommendation));
  }
  for (const auto& model : first_entries(snapshot.models)) {
    node = Resource::with_child(std::move(node), model_node(model));
  }
  return node;
}

} // namespace

// A missing name or endpoint becomes an empty text, whereas a missing model stays absent. The kind
// must be the one given to typed_input_action in provider_details_spec.
kavo_actions::EncodedAction ProviderDetailsDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  return encoded_action_or_empty(provider_op::kind,
                                 AgentProviderOperation{provider_op::SetDetails{
                                     provider_id,
                                     args.text(param_label).value_or(std::string()),
                                     args.text(param_endpoint).value_or(std::string()),
                                     args.text(param_model),
                                 }});
}

// Loads the provider configuration anew on each call; pass a ProviderConfig to the other overload
// to build from one already at hand.
Resource agent_models_section(const std::expected<LocalModelSnapshot, std::string>& snapshot) {
  return agent_models_section(ProviderConfig::load(), snapshot);
}

Resource agent_models_section(const ProviderConfig& config,
                              const std::expected<LocalModelSnapshot, std::string>& snapshot) {
  const SettingsSection section = SettingsSection::agent_models;
  auto node = new_resource_owned_id(section_resource_id(section), section_node_type(section), section.title());
  node = with_providers(std::move(node), config);
  // A failed snapshot costs only the local part: providers stay usable, and the error text is not
  // shown in the node.
  if (!snapshot) {
    return node;
  }
  return with_local_models(std::move(node), *snapshot);
}

Resource agent_models_section() {
  return agent_models_section(local_model_snapshot());
}

// Without a provider id the action is sought on the section itself, for example "add-anthropic" or
// "stage-accelerator". With one it is sought on that provider's child node.
std::optional<kavo_actions::ActionBinding<void>> agent_model_action_binding(const Resource& section,
                                                                            std::optional<std::string_view> provider_id,
                                                                            std::string_view action_id) {
  if (!provider_id) {
    return kavo_actions::ActionBinding<void>::unit_for(section, action_id);
  }
  // Must be composed exactly as in provider_node, since the child is found by comparing whole ids.
  const std::string node_id = std::string(agent_provider_id_prefix) + std::string(*provider_id);
  auto child = std::ranges::find(section.children, node_id, &Resource::id);
  // Reached for an unknown id, and also for a local profile or one past the node limit, since
  // neither has a child node.
  if (child == section.children.end()) {
    return std::nullopt;
  }
  return kavo_actions::ActionBinding<void>::unit_for(*child, action_id);
}

} // namespace settings
