/*
 * Builds the agent models section from a provider configuration and a snapshot of the local
 * models, then checks the resource tree and the operations its actions encode to. The section node
 * holds the add actions and, when the accelerator can be staged, that action too. Its children are
 * the recommended package, the installed models and the providers, with actions chosen by state.
 * Provider tests pass a failed snapshot to keep local nodes out of the tree, and local model tests
 * pass an empty configuration to keep providers out. The binding lookup at the end works on a
 * finished node.
 */
#include "section_nodes/agent_models_resource.hpp"

#include "actions/action_contracts.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderPlacement;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;
using kavo_actions::ActionArgs;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;
using kavo_actions::Resource;
namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;

// The name and revision are derived from the id, so tests can predict titles and payloads: the id
// "rec" gives the title "rec name" and the revision "r-rec".
LocalModelPackage model_package(const std::string& id) {
  return {
      id, id + " name", "A model", "https://models.example/" + id, "r-" + id, "MIT", "https://mit", 1, 2, false, false};
}

// The snapshot always recommends the package "rec" and has no installed models, which leaves the
// package as the single child node. Without a setup argument the accelerator field stays empty, a
// state of its own that differs from Available.
LocalModelSnapshot snapshot_with(HardwareFit fit, std::optional<AcceleratorSetupState> setup) {
  LocalModelSnapshot taken;
  taken.hardware.fit = fit;
  taken.recommendation = model_package("rec");
  if (setup) {
    taken.accelerator_setup = AcceleratorSetup{"pack", *setup};
  }
  return taken;
}

std::vector<std::string> agent_model_action_ids(const Resource& node) {
  std::vector<std::string> ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

// These two actions are expected whatever the state of the local models, even when the snapshot
// failed.
const std::vector<std::string> adds = {"add-anthropic", "add-openai-compatible"};

TEST(AgentModelsSection, OffersTheAcceleratorAndTheInstallByTheSetupAndTheFit) {
  struct Case {
    std::string name;
    HardwareFit fit;
    std::optional<AcceleratorSetupState> setup;
    bool stage;
    bool install;
  };
  // Staging is offered for an available setup and again after an error. Installing needs two
  // things: hardware that is not unsupported, and a setup that is either absent or already active.
  // So tight hardware without a setup may install, while an active setup on unsupported hardware
  // may not.
  const std::vector<Case> cases = {
      {"available", HardwareFit::good, setup_state::Available{}, true, false},
      {"queued", HardwareFit::good, setup_state::Queued{}, false, false},
      {"staging", HardwareFit::good, setup_state::Staging{}, false, false},
      {"restart required", HardwareFit::good, setup_state::RestartRequired{}, false, false},
      {"active", HardwareFit::good, setup_state::Active{}, false, true},
      {"in error", HardwareFit::good, setup_state::Error{"no match"}, true, false},
      {"no setup, tight", HardwareFit::tight, std::nullopt, false, true},
      {"no setup, unsupported", HardwareFit::unsupported, std::nullopt, false, false},
      {"active but unsupported", HardwareFit::unsupported, setup_state::Active{}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto node = agent_models_section(ProviderConfig{}, snapshot_with(c.fit, c.setup));
    EXPECT_EQ(node.id, "settings.section:agent_models");
    EXPECT_EQ(node.type, "settings.agent-models");
    EXPECT_EQ(node.title, "Agent Models");
    EXPECT_EQ(agent_model_action_ids(node),
              c.stage ? (std::vector<std::string>{"add-anthropic", "add-openai-compatible", "stage-accelerator"})
                      : adds);
    // Ends this test before the child is indexed. The package stays visible in states where it
    // cannot be installed, so its presence says nothing about the install action.
    ASSERT_EQ(node.children.size(), 1U) << "the package node is published even without its action";
    const auto& offered = node.children[0];
    EXPECT_EQ(offered.id, "settings.agent-model-recommendation:rec");
    EXPECT_EQ(offered.type, "settings.agent-model-package");
    EXPECT_EQ(offered.title, "rec name");
    EXPECT_EQ(agent_model_action_ids(offered),
              c.install ? std::vector<std::string>{"install"} : std::vector<std::string>{});
  }
}

TEST(AgentModelsSection, TheLocalActionsCarryTheirLabelsTagsAndOperations) {
  auto taken = snapshot_with(HardwareFit::good, setup_state::Available{});
  const auto node = agent_models_section(ProviderConfig{}, taken);
  const auto* stage = node.find_action("stage-accelerator");
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->label, "Set up accelerator support");
  EXPECT_EQ(stage->mode, 1);
  EXPECT_EQ(stage->contract.tags, (std::vector<std::string>{"device-local", "agent-models", "live-accelerator"}));
  // An operation without fields is encoded as a bare JSON string, quotes included; operations with
  // fields become an object keyed by the operation name.
  EXPECT_EQ(stage->encode(ActionArgs{}), (EncodedAction{"settings.agent-model-operation", R"("StageAccelerator")"}));

  // An available setup holds the install action back until the accelerator is active. Dropping the
  // setup lets the same good hardware offer it, so both local actions can be checked from one
  // snapshot.
  taken.accelerator_setup.reset();
  const auto without_setup = agent_models_section(ProviderConfig{}, taken);
  const auto* install = without_setup.children.at(0).find_action("install");
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->label, "Accept license and install on this device");
  EXPECT_EQ(install->contract.tags, (std::vector<std::string>{"device-local", "agent-models", "signed-package"}));
  // The payload carries the revision next to the id, so the request names the exact package
  // revision that was offered.
  EXPECT_EQ(install->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Install":{"id":"rec","revision":"r-rec"}})"}));
}

TEST(AgentModelsSection, EachInstalledModelOffersTheActionsOfItsPhase) {
  struct Case {
    std::string id;
    LocalModelPhase phase;
    std::vector<std::string> actions;
  };
  // A model still downloading or installing offers no actions. Once it is ready, the flag in Ready
  // decides between stop and start, and a failed one offers retry; these three phases also offer
  // remove.
  const std::vector<Case> cases = {
      {"downloading", phase::Downloading{1, 4}, {}},
      {"installing", phase::Installing{"Unpacking", 50}, {}},
      {"running", phase::Ready{true, LocalModelEndpoint{"http://127.0.0.1:8000/v1", "running"}}, {"stop", "remove"}},
      {"stopped", phase::Ready{false, std::nullopt}, {"start", "remove"}},
      {"failed", phase::Error{"disk full"}, {"retry", "remove"}},
  };
  LocalModelSnapshot taken;
  for (const auto& c : cases) {
    // Each case becomes one installed model with the case name as its id, so child i of the node
    // belongs to case i.
    taken.models.push_back({model_package(c.id), c.phase});
  }
  const auto node = agent_models_section(ProviderConfig{}, taken);
  EXPECT_EQ(agent_model_action_ids(node), adds);
  ASSERT_EQ(node.children.size(), cases.size()) << "no recommendation, no package node";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    const auto& model = node.children[i];
    EXPECT_EQ(model.id, "settings.agent-model:" + cases[i].id);
    EXPECT_EQ(model.type, "settings.agent-model");
    EXPECT_EQ(model.title, cases[i].id + " name");
    EXPECT_EQ(agent_model_action_ids(model), cases[i].actions);
  }

  // The fixed indexes follow the case table: 2 is the running model, 3 the stopped one and 4 the
  // failed one. Inserting a case before them shifts these lookups.
  const auto& running = node.children[2];
  EXPECT_EQ(running.find_action("stop")->label, "Stop local model");
  EXPECT_EQ(running.find_action("stop")->contract.tags,
            (std::vector<std::string>{"device-local", "agent-models", "live-model"}));
  EXPECT_FALSE(running.find_action("stop")->is_destructive);
  const auto* remove = running.find_action("remove");
  EXPECT_EQ(remove->label, "Remove local model");
  EXPECT_EQ(remove->contract.tags,
            (std::vector<std::string>{"device-local", "agent-models", "live-model", "destructive"}));
  // The destructive flag and the "destructive" tag go together on remove, whereas stop has
  // neither.
  EXPECT_TRUE(remove->is_destructive);
  EXPECT_EQ(remove->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Remove":{"id":"running"}})"}));
  EXPECT_EQ(node.children[3].find_action("start")->label, "Start local model");
  const auto* retry = node.children[4].find_action("retry");
  EXPECT_EQ(retry->label, "Retry model installation");
  // Retry sends the revision along with the id, unlike Remove, which needs the id alone.
  EXPECT_EQ(retry->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Retry":{"id":"failed","revision":"r-failed"}})"}));
}

// The snapshot argument is an expected value, and here it holds an error text. The section must
// still be built with its provider actions, so a failing model service does not take provider
// setup away.
TEST(AgentModelsSection, AFailedSnapshotLeavesTheLocalPartOut) {
  const auto node =
      agent_models_section(ProviderConfig{}, std::unexpected(std::string("model service is unavailable: gone")));
  EXPECT_EQ(node.id, "settings.section:agent_models");
  EXPECT_EQ(agent_model_action_ids(node), adds);
  EXPECT_TRUE(node.children.empty());
}

TEST(AgentModelsSection, PublishesAtMost256InstalledModels) {
  LocalModelSnapshot taken;
  for (int i = 0; i < 300; ++i) {
    taken.models.push_back({model_package("m" + std::to_string(i)), phase::Ready{false, std::nullopt}});
  }
  const auto node = agent_models_section(ProviderConfig{}, taken);
  // Models are kept from the front of the list: of m0 to m299 the first 256 remain, which makes
  // m255 the last child.
  ASSERT_EQ(node.children.size(), 256U);
  EXPECT_EQ(node.children.back().id, "settings.agent-model:m255");
}

// Builds a profile whose label follows from its id, as in "a label" for "a". The label is made
// from profile.id and not from the parameter, which has already been moved from at that point.
ProviderProfile provider(std::string id, ProviderProtocol protocol, bool enabled, std::optional<std::string> model) {
  ProviderProfile profile;
  profile.id = std::move(id);
  profile.label = profile.id + " label";
  profile.endpoint = "https://api.example.test/v1";
  profile.protocol = protocol;
  profile.enabled = enabled;
  profile.selected_model = std::move(model);
  return profile;
}

TEST(AgentModelsSection, EachListedProviderOffersItsActionsInOrder) {
  ProviderConfig config;
  config.providers.push_back(provider("a", ProviderProtocol::anthropic, false, "m1"));
  // The local profile stands between the two others, so the test shows that it is skipped without
  // disturbing the order or the positions of its neighbours.
  config.providers.push_back(ProviderProfile::local_vllm());
  config.providers.push_back(provider("o", ProviderProtocol::openai_compatible, true, std::nullopt));
  const auto node = agent_models_section(config, std::unexpected(std::string("no service")));

  EXPECT_EQ(agent_model_action_ids(node), adds);
  EXPECT_EQ(node.find_action("add-anthropic")->label, "Add Anthropic provider");
  EXPECT_EQ(node.find_action("add-anthropic")->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-provider-operation", R"({"Add":{"protocol":"anthropic"}})"}));
  EXPECT_EQ(node.find_action("add-openai-compatible")->label, "Add compatible API provider");

  ASSERT_EQ(node.children.size(), 2U) << "the local profile has no node";
  const auto& anthropic = node.children[0];
  EXPECT_EQ(anthropic.id, "settings.agent-provider:a");
  EXPECT_EQ(anthropic.type, "settings.agent-provider");
  EXPECT_EQ(anthropic.title, "a label");
  // Provider "a" is disabled and has a model selected, so it offers enable and set-default.
  // Provider "o" below is enabled without a model: it offers disable and has no set-default. The
  // selected model decides about set-default, not the enabled state.
  EXPECT_EQ(agent_model_action_ids(anthropic),
            (std::vector<std::string>{"set-protocol", "enable", "remove", "set-details", "set-default"}));
  // The labels are in the order of the action ids checked above, because the loop pairs them by
  // position. The protocol label names the protocol to switch to, not the one in use.
  const std::vector<std::string> labels = {"Use openai-compatible protocol",
                                           "Enable provider",
                                           "Remove provider",
                                           "Update provider details",
                                           "Use by default"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& action = anthropic.actions[i];
    SCOPED_TRACE(action.id);
    EXPECT_EQ(action.label, labels[i]);
    EXPECT_EQ(action.mode, 1);
    EXPECT_EQ(action.contract.tags, (std::vector<std::string>{"device-local", "agent-provider"}));
    EXPECT_EQ(action.contract.schema, std::nullopt);
    EXPECT_EQ(action.contract, agent_provider_contract());
    EXPECT_EQ(action.is_destructive, action.id == "remove");
    EXPECT_EQ(action.operation_kind, std::optional<std::string>("settings.agent-provider-operation"));
  }
  EXPECT_EQ(anthropic.find_action("set-protocol")->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-provider-operation",
                           R"({"SetProtocol":{"id":"a","protocol":"openai-compatible"}})"}));
  // The label and endpoint are required and the model is optional. This matches the decoder, which
  // turns an absent model into null.
  const auto& details = anthropic.find_action("set-details")->params;
  ASSERT_EQ(details.size(), 3U);
  EXPECT_EQ(details[0].name, "label");
  EXPECT_EQ(details[0].required, 1);
  EXPECT_EQ(details[1].name, "endpoint");
  EXPECT_EQ(details[1].description, "HTTPS API endpoint");
  EXPECT_EQ(details[1].required, 1);
  EXPECT_EQ(details[2].name, "model");
  EXPECT_EQ(details[2].required, 0);

  const auto& compatible = node.children[1];
  EXPECT_EQ(agent_model_action_ids(compatible),
            (std::vector<std::string>{"set-protocol", "disable", "remove", "set-details"}));
  EXPECT_EQ(compatible.actions[0].label, "Use anthropic protocol");
  // The toggle encodes the state to reach: an enabled provider offers disable, and its payload has
  // enabled set to false.
  EXPECT_EQ(compatible.actions[1].encode(ActionArgs{}),
            (EncodedAction{"settings.agent-provider-operation", R"({"SetEnabled":{"id":"o","enabled":false}})"}));
}

// Decoding and checking are separate steps. encode accepts incomplete arguments, filling an absent
// label with an empty string and an absent model with null, while build_json applies the required
// flags first. Callers that need the check must go through build_json.
TEST(AgentModelsSection, TheDetailsDecoderFillsTheAbsentTexts) {
  ProviderConfig config;
  config.providers.push_back(provider("p", ProviderProtocol::anthropic, true, std::nullopt));
  const auto node = agent_models_section(config, std::unexpected(std::string("no service")));
  const auto* details = node.children.at(0).find_action("set-details");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->encode(ActionArgs{}.set("label", "Work").set("endpoint", "https://e/v1").set("model", "m1")),
            (EncodedAction{"settings.agent-provider-operation",
                           R"({"SetDetails":{"id":"p","label":"Work","endpoint":"https://e/v1","model":"m1"}})"}));
  EXPECT_EQ(details->encode(ActionArgs{}.set("endpoint", "https://e/v1")),
            (EncodedAction{"settings.agent-provider-operation",
                           R"({"SetDetails":{"id":"p","label":"","endpoint":"https://e/v1","model":null}})"}));
  EXPECT_FALSE(ActionSpec::build_json(*details, ActionArgs{}.set("endpoint", "https://e/v1")))
      << "the argument check refuses a missing label";
  // Leaving the model out passes the check, since it is the one optional parameter.
  EXPECT_TRUE(ActionSpec::build_json(*details, ActionArgs{}.set("label", "W").set("endpoint", "https://e/v1")));
}

TEST(AgentModelsSection, PublishesAtMost256ProvidersBesideTheLocalOne) {
  ProviderConfig config;
  config.providers.push_back(ProviderProfile::local_vllm());
  for (int i = 0; i < 300; ++i) {
    config.providers.push_back(provider("p" + std::to_string(i), ProviderProtocol::anthropic, true, std::nullopt));
  }
  const auto node = agent_models_section(config, std::unexpected(std::string("no service")));
  ASSERT_EQ(node.children.size(), 256U);
  // The local profile comes first in the configuration but does not use up one of the 256 places.
  // If it did, the last child would be p254 and not p255.
  EXPECT_EQ(node.children.back().id, "settings.agent-provider:p255");
}

// Without a provider id the lookup searches the section's own actions; with one it searches that
// provider's node. The result names the resource that holds the action. An action not offered in
// the current state, an unknown provider and a provider action asked of the section all give no
// binding.
TEST(AgentModelsSection, FindsTheBindingOfAProviderAction) {
  ProviderConfig config;
  config.providers.push_back(provider("p", ProviderProtocol::anthropic, true, "m"));
  const auto node = agent_models_section(config, std::unexpected(std::string("no service")));
  const auto add = agent_model_action_binding(node, std::nullopt, "add-anthropic");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->resource_id, "settings.section:agent_models");
  const auto bound = agent_model_action_binding(node, "p", "set-default");
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->resource_id, "settings.agent-provider:p");
  EXPECT_FALSE(agent_model_action_binding(node, "p", "enable")) << "an enabled provider offers disable";
  EXPECT_FALSE(agent_model_action_binding(node, "gone", "remove"));
  EXPECT_FALSE(agent_model_action_binding(node, std::nullopt, "remove"));
}

} // namespace
} // namespace settings
