/*
 * Checks how a snapshot of the device's hardware, accelerator setup and models decides which
 * actions the agent models section offers. Accelerator setup is an action on the section node,
 * while the recommended package and the installed models are child nodes with actions of their
 * own. The helpers build snapshots with predictable names, so expected ids, titles and revisions
 * can be derived from a short id. The section also accepts an error in place of a snapshot and
 * then publishes an empty node.
 */
#include "section_resources/agent_models_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using kavo_actions::Resource;
namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;

// Fields are filled by position and derived from the id: "rec" gets the title "rec name" and the
// revision "r-rec", which the payload checks below rely on.
LocalModelPackage model_package(const std::string& id) {
  return {
      id, id + " name", "A model", "https://models.example/" + id, "r-" + id, "MIT", "https://mit", 1, 2, false, false};
}

// Leaves the list of installed models empty, so the recommended package is the one child node.
// Passing no setup leaves accelerator_setup unset, which is a different case from any of its
// states.
LocalModelSnapshot snapshot_with(HardwareFit fit, std::optional<AcceleratorSetupState> setup) {
  LocalModelSnapshot taken;
  taken.hardware.fit = fit;
  taken.recommendation = model_package("rec");
  if (setup) {
    taken.accelerator_setup = AcceleratorSetup{"pack", *setup};
  }
  return taken;
}

// Keeps publishing order, so comparing the result with a full list also proves that no other
// action is offered.
std::vector<std::string> agent_model_action_ids(const Resource& node) {
  std::vector<std::string> ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

// The rows pin two separate rules. Staging is offered while setup is available or has failed, so
// an error can be tried again. Installing needs a fit other than unsupported and a setup that is
// either absent or active; a queued or staging accelerator therefore blocks it even when the fit
// is good, and an active one does not help unsupported hardware.
TEST(AgentModelsSection, OffersTheAcceleratorAndTheInstallByTheSetupAndTheFit) {
  struct Case {
    std::string name;
    HardwareFit fit;
    std::optional<AcceleratorSetupState> setup;
    bool stage;
    bool install;
  };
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
    const auto node = agent_models_section(snapshot_with(c.fit, c.setup));
    EXPECT_EQ(node.id, "settings.section:agent_models");
    EXPECT_EQ(node.type, "settings.agent-models");
    EXPECT_EQ(node.title, "Agent Models");
    // Compares with an empty list when staging is not expected, so an unexpected action fails the
    // row too.
    EXPECT_EQ(agent_model_action_ids(node),
              c.stage ? std::vector<std::string>{"stage-accelerator"} : std::vector<std::string>{});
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
  const auto node = agent_models_section(taken);
  const auto* stage = node.find_action("stage-accelerator");
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->label, "Set up accelerator support");
  EXPECT_EQ(stage->mode, 1);
  EXPECT_EQ(stage->contract.tags, (std::vector<std::string>{"device-local", "agent-models", "live-accelerator"}));
  EXPECT_EQ(stage->encode(ActionArgs{}), (EncodedAction{"settings.agent-model-operation", R"("StageAccelerator")"}));

  // With setup merely available the package has no install action, so the setup is cleared to
  // reach it with the same good fit. The result goes into a new node because stage still points
  // into the first one.
  taken.accelerator_setup.reset();
  const auto without_setup = agent_models_section(taken);
  const auto* install = without_setup.children.at(0).find_action("install");
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->label, "Accept license and install on this device");
  EXPECT_EQ(install->contract.tags, (std::vector<std::string>{"device-local", "agent-models", "signed-package"}));
  // The revision travels with the id, so the operation names the exact package whose license was
  // shown.
  EXPECT_EQ(install->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Install":{"id":"rec","revision":"r-rec"}})"}));
}

// A model offers nothing while it downloads or installs. Once ready it can be stopped or started
// depending on the running flag, and after an error it can be retried; in these three cases it can
// also be removed.
TEST(AgentModelsSection, EachInstalledModelOffersTheActionsOfItsPhase) {
  struct Case {
    std::string id;
    LocalModelPhase phase;
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {"downloading", phase::Downloading{1, 4}, {}},
      {"installing", phase::Installing{"Unpacking", 50}, {}},
      {"running", phase::Ready{true, LocalModelEndpoint{"http://127.0.0.1:8000/v1", "running"}}, {"stop", "remove"}},
      {"stopped", phase::Ready{false, std::nullopt}, {"start", "remove"}},
      {"failed", phase::Error{"disk full"}, {"retry", "remove"}},
  };
  // No recommendation is set, so the children are the installed models alone and child i belongs
  // to case i.
  LocalModelSnapshot taken;
  for (const auto& c : cases) {
    taken.models.push_back({model_package(c.id), c.phase});
  }
  const auto node = agent_models_section(taken);
  EXPECT_TRUE(node.actions.empty());
  ASSERT_EQ(node.children.size(), cases.size()) << "no recommendation, no package node";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    const auto& model = node.children[i];
    EXPECT_EQ(model.id, "settings.agent-model:" + cases[i].id);
    EXPECT_EQ(model.type, "settings.agent-model");
    EXPECT_EQ(model.title, cases[i].id + " name");
    EXPECT_EQ(agent_model_action_ids(model), cases[i].actions);
  }

  // The fixed indexes here and below follow the order of the cases: 2 is running, 3 is stopped and
  // 4 is failed. Inserting a case before them shifts these lookups.
  const auto& running = node.children[2];
  EXPECT_EQ(running.find_action("stop")->label, "Stop local model");
  EXPECT_EQ(running.find_action("stop")->contract.tags,
            (std::vector<std::string>{"device-local", "agent-models", "live-model"}));
  EXPECT_FALSE(running.find_action("stop")->is_destructive);
  const auto* remove = running.find_action("remove");
  EXPECT_EQ(remove->label, "Remove local model");
  // Removal is marked twice, by an extra tag and by is_destructive, and the two have to agree;
  // stop carries neither.
  EXPECT_EQ(remove->contract.tags,
            (std::vector<std::string>{"device-local", "agent-models", "live-model", "destructive"}));
  EXPECT_TRUE(remove->is_destructive);
  EXPECT_EQ(remove->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Remove":{"id":"running"}})"}));
  EXPECT_EQ(node.children[3].find_action("start")->label, "Start local model");
  const auto* retry = node.children[4].find_action("retry");
  EXPECT_EQ(retry->label, "Retry model installation");
  // Retry repeats the revision as an install does, whereas Remove sends just the id.
  EXPECT_EQ(retry->encode(ActionArgs{}),
            (EncodedAction{"settings.agent-model-operation", R"({"Retry":{"id":"failed","revision":"r-failed"}})"}));
}

TEST(AgentModelsSection, AFailedSnapshotLeavesTheLocalPartOut) {
  // The error converts to the expected-style parameter of the section. The node keeps its id, so
  // the section can still be found, but has neither actions nor children.
  const auto node = agent_models_section(std::unexpected(std::string("model service is unavailable: gone")));
  EXPECT_EQ(node.id, "settings.section:agent_models");
  EXPECT_TRUE(node.actions.empty());
  EXPECT_TRUE(node.children.empty());
}

TEST(AgentModelsSection, PublishesAtMost256InstalledModels) {
  LocalModelSnapshot taken;
  // Of m0 to m299 the first 256 are kept, so the last child is m255. Nothing is filtered out here,
  // which makes the number of nodes equal to the limit.
  for (int i = 0; i < 300; ++i) {
    taken.models.push_back({model_package("m" + std::to_string(i)), phase::Ready{false, std::nullopt}});
  }
  const auto node = agent_models_section(taken);
  ASSERT_EQ(node.children.size(), 256U);
  EXPECT_EQ(node.children.back().id, "settings.agent-model:m255");
}

} // namespace
} // namespace settings
