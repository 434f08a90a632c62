// The Agent Models section of kavo-settings driven with kavo-settings-ctl on
// a fixture device: the local-model part of its node and the accelerator
// staged as an agent asks for it.

#include "running_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings_e2e;

// Everything but the id is the same for each package or derived from it: "idle" gives the name
// "idle model", which the tree test expects as the title.
Json model_package(const std::string& id) {
  return {{"id", id},
          {"name", id + " model"},
          {"description", "A model"},
          {"source", "https://models.example/" + id},
          {"revision", "r1"},
          {"license", "MIT"},
          {"license_url", "https://mit.example"},
          {"download_bytes", 1000},
          {"installed_bytes", 2000}};
}

// One model for each phase the tests need, with the id telling the phase: downloading, ready and
// running, ready and stopped, failed. The accelerator is "available" but not set up, so staging
// can be offered while the recommended package cannot be installed yet.
Json models_section() {
  Json models = Json::array();
  const std::vector<std::pair<std::string, Json>> phases = {
      {"fetching", {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", 1000}}},
      {"serving",
       {{"state", "ready"},
        {"running", true},
        {"endpoint", {{"url", "http://127.0.0.1:8000/v1"}, {"model_id", "serving"}}}}},
      {"idle", {{"state", "ready"}, {"running", false}}},
      {"broken", {{"state", "error"}, {"message", "checksum mismatch"}}},
  };
  for (const auto& [id, phase] : phases) {
    models.push_back({{"package", model_package(id)}, {"phase", phase}});
  }
  return {{"hardware", {{"fit", "good"}, {"memory_gib", 16}, {"accelerator", "GPU"}, {"reason", "Fine."}}},
          {"recommendation", model_package("offered")},
          {"models", models},
          {"accelerator_setup", {{"boot_pack_id", "pack-1"}, {"status", {{"state", "available"}}}}}};
}

// Keeps the order of the list, so comparing the result with a vector checks the order of the
// actions as well as their presence.
std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> ids;
  for (const auto& entry : list) {
    ids.push_back(entry["id"]);
  }
  return ids;
}

// Looks at direct children only and returns a pointer into the node, or nullptr if none has the
// id. The node must outlive the pointer, so callers pass a named value, not the result of json().
const Json* child(const Json& node, const std::string& id) {
  for (const auto& entry : node["children"]) {
    if (entry["id"] == id) {
      return &entry;
    }
  }
  return nullptr;
}

TEST(AgentModelsEndToEnd, TheTreeOffersWhatTheLocalModelsAllowAndAnAgentStagesTheAccelerator) {
  RunningSettings settings(Json{{"models", models_section()}});
  ASSERT_TRUE(settings.serving());

  auto tree = settings.ctl({"tree", "settings.section:agent_models"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  // Held for the whole test, as the references and pointers taken below point into it.
  const Json node = tree.json();
  EXPECT_EQ(node["type"], "settings.agent-models");
  const auto actions = ids_of(node["actions"]);
  // The exact order matters further down: stage-accelerator is last, which is what back() relies
  // on, here and after the staging.
  EXPECT_EQ(actions, (std::vector<std::string>{"open", "add-anthropic", "add-openai-compatible", "stage-accelerator"}));
  const Json& stage = node["actions"].back();
  EXPECT_EQ(stage["label"], "Set up accelerator support");
  EXPECT_EQ(stage["tags"], (Json{"device-local", "agent-models", "live-accelerator"}));

  const Json* offered = child(node, "settings.agent-model-recommendation:offered");
  ASSERT_NE(offered, nullptr) << node.dump(2);
  EXPECT_EQ((*offered)["type"], "settings.agent-model-package");
  EXPECT_TRUE(ids_of((*offered)["actions"]).empty()) << "no install while the accelerator is not active";

  // What each phase allows: nothing during a download, stop only while running, start only while
  // stopped, retry after an error. Each phase but the download also allows remove.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"fetching", {}},
      {"serving", {"stop", "remove"}},
      {"idle", {"start", "remove"}},
      {"broken", {"retry", "remove"}},
  };
  for (const auto& [id, wanted] : expected) {
    const Json* model = child(node, "settings.agent-model:" + id);
    ASSERT_NE(model, nullptr) << id;
    EXPECT_EQ((*model)["type"], "settings.agent-model");
    EXPECT_EQ((*model)["title"], id + " model");
    EXPECT_EQ(ids_of((*model)["actions"]), wanted) << id;
  }
  // Index 1 is "remove": the loop above has just checked that the idle model offers start and then
  // remove.
  const Json& remove = (*child(node, "settings.agent-model:idle"))["actions"][1];
  EXPECT_EQ(remove["label"], "Remove local model");
  EXPECT_EQ(remove["tags"], (Json{"device-local", "agent-models", "live-model", "destructive"}));
  EXPECT_EQ(remove["destructive"], true);

  auto staged = settings.ctl({"invoke", "settings.section:agent_models", "stage-accelerator"});
  EXPECT_EQ(staged.status, 0) << staged.out;
  EXPECT_EQ(staged.json()["outcome"], "succeeded");
  EXPECT_EQ(staged.json()["message"], "Accelerator setup request accepted by the local model manager");
  // Staging goes on after the request is accepted, so the device may be read at any of its steps.
  // Each state past "available" will do; a failure would not.
  const std::string state = settings.device()["models"]["accelerator_setup"]["status"]["state"];
  EXPECT_TRUE(state == "queued" || state == "staging" || state == "restart_required") << state;

  auto again = settings.ctl({"tree", "settings.section:agent_models"});
  EXPECT_NE(ids_of(again.json()["actions"]).back(), "stage-accelerator") << "no second staging while one runs";
}

TEST(AgentModelsEndToEnd, AnAgentStartsAModelAndRemovesABrokenOne) {
  RunningSettings settings(Json{{"models", models_section()}});
  ASSERT_TRUE(settings.serving());
  // Reads the device anew on each call, so it sees the effect of the last action. The phase is
  // returned by value because the device it is taken from is local.
  auto phase_of = [&](const std::string& id) -> Json {
    const Json device = settings.device();
    for (const auto& model : device["models"]["models"]) {
      if (model["package"]["id"] == id) {
        return model["phase"];
      }
    }
    // Null stands for a model the device no longer lists, which is how the removal is checked
    // below.
    return nullptr;
  };

  auto started = settings.ctl({"invoke", "settings.agent-model:idle", "start"});
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_EQ(started.json()["outcome"], "succeeded");
  EXPECT_EQ(started.json()["message"], "Start request accepted by the local model manager");
  // The fixture starts this model as ready with "running" false, so true can only come from the
  // start request.
  EXPECT_EQ(phase_of("idle")["running"], true);

  auto removed = settings.ctl({"invoke", "settings.agent-model:broken", "remove"});
  EXPECT_EQ(removed.json()["outcome"], "succeeded") << removed.out;
  EXPECT_EQ(removed.json()["message"], "Remove… request accepted by the local model manager");
  EXPECT_EQ(phase_of("broken"), nullptr);
}

TEST(AgentModelsEndToEnd, TheHttpClientLibraryIsLoadedOnlyWhenAProviderEndpointIsChecked) {
  // An enabled provider with an endpoint, so that the Agent Models section has something to check
  // once it is shown.
  const Json provider = {{"id", "claude"},
                         {"label", "Claude"},
                         {"endpoint", "https://api.anthropic.com/v1"},
                         {"models", Json::array()},
                         {"selected_model", nullptr},
                         {"protocol", "anthropic"},
                         {"enabled", true},
                         {"placement", "hosted"}};
  RunningSettings settings(Json{{"agent_providers", {{"providers", {provider}}, {"default_provider", "claude"}}}});
  ASSERT_TRUE(settings.serving());
  // A control for the next line: libstdc++ is sure to be loaded, so finding it proves that the
  // list is filled and that the absence of libcurl means something.
  ASSERT_NE(settings.loaded_libraries().find("libstdc++"), std::string::npos) << "the loader names what it loads";
  EXPECT_EQ(settings.loaded_libraries().find("libcurl"), std::string::npos) << "not at start";

  auto open = settings.ctl({"invoke", "settings.section:agent_models", "open"});
  ASSERT_EQ(open.status, 0) << open.out;
  // Confirms that the section is really shown before the libraries are read again, as showing its
  // provider card is what brings libcurl in.
  ASSERT_EQ(settings.ctl({"state"}).json()["section"], "agent_models");
  EXPECT_NE(settings.loaded_libraries().find("libcurl"), std::string::npos) << "the provider card checks the endpoint";
}

} // namespace
