/*
 * Runs sync_local_model_provider on snapshots of local models and checks what it leaves in the
 * stored provider configuration. The builders ready, downloading and existing_local make the
 * inputs; the fixture writes the starting configuration to device.json inside its sandbox. The
 * sync returns nothing the test looks at, so the outcome is read back from that file: as parsed
 * profiles where a change is expected, as raw text where none is. One table drives it all, and the
 * file is written anew before each case.
 */
#include "agent_providers/local_provider.hpp"

#include <agent_provider_config/provider_config.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using namespace agent_provider_config;
using sim::Json;

// An empty url leaves the phase without an endpoint, whatever running says. An empty served means
// the endpoint serves the model under its own id; passing another name, as with "other", makes an
// endpoint that answers for a different model.
InstalledLocalModel ready(std::string id, bool running = false, std::string url = "", std::string served = "") {
  InstalledLocalModel model;
  model.package.id = id;
  model.package.name = id + " name";
  model.package.revision = "r1";
  model.package.vision = true;
  local_model_phase::Ready phase{running, std::nullopt};
  if (!url.empty()) {
    phase.endpoint = LocalModelEndpoint{std::move(url), served.empty() ? id : std::move(served)};
  }
  model.phase = phase;
  return model;
}

// Still at 1 of 10, so not in the Ready phase: such a model must never show up in a profile's
// list.
InstalledLocalModel downloading(std::string id) {
  InstalledLocalModel model;
  model.package.id = std::move(id);
  model.phase = local_model_phase::Downloading{1, 10};
  return model;
}

// Starts enabled and on port 9000, while the cases that serve use 8123: the result then shows
// whether the sync switched the profile off and whether it replaced the endpoint or kept it. No
// snapshot contains "old", so selecting it forces a new choice.
ProviderProfile existing_local(std::string selected) {
  auto local = ProviderProfile::local_vllm();
  local.endpoint = "http://127.0.0.1:9000/v1";
  local.models = {ModelDescriptor::from_model_id("a"), ModelDescriptor::from_model_id("old")};
  local.selected_model = std::move(selected);
  local.enabled = true;
  return local;
}

struct Expected {
  bool enabled;
  std::string endpoint;
  std::string selected;
  std::vector<std::string> model_ids;
};

class LocalProviderTest : public ::testing::Test {
protected:
  // Replaces the whole file, so nothing from the previous case carries over into the next.
  void store(const std::vector<ProviderProfile>& providers) {
    ProviderConfig config;
    config.providers = providers;
    kavo_test::write_file(device_file(), Json{{"agent_providers", provider_config_json(config)}}.dump(2));
  }
  // The raw text rather than parsed profiles: a rewrite that merely changed the formatting would
  // count as a change too.
  std::string stored() const { return kavo_test::read_file(device_file()); }
  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(LocalProviderTest, TheLocalProfileFollowsTheReadyModels) {
  // Placed first in every case, to show that syncing the local profile leaves its neighbour and
  // the order alone.
  const auto hosted = ProviderProfile::hosted(ProviderProtocol::anthropic);
  const std::string on_v4 = "http://127.0.0.1:8123/v1";
  struct Case {
    const char* name;
    std::optional<ProviderProfile> local;
    std::vector<InstalledLocalModel> models;
    // None: the stored configuration is left exactly as it was.
    std::optional<Expected> expected;
  };
  // Two rules for the selection can be traced here. With nothing serving, "old" against the ready
  // models b, a is gone from the list, so the first one, b, is taken. With b serving, the new
  // profile lists a, b but selects b, although a comes first.
  const std::vector<Case> cases = {
      {"no ready model leaves the profile alone", existing_local("old"), {downloading("a")}, std::nullopt},
      {"no ready model makes no profile", std::nullopt, {downloading("a")}, std::nullopt},
      {"idle models are listed, the selection kept, the profile disabled",
       existing_local("a"),
       {ready("a"), downloading("x"), ready("b")},
       Expected{false, "http://127.0.0.1:9000/v1", "a", {"a", "b"}}},
      {"a selection no longer listed becomes the first model",
       existing_local("old"),
       {ready("b"), ready("a")},
       Expected{false, "http://127.0.0.1:9000/v1", "b", {"b", "a"}}},
      {"idle models make no profile", std::nullopt, {ready("a")}, std::nullopt},
      {"a model serving on IPv4 loopback enables a new profile",
       std::nullopt,
       {ready("a"), ready("b", true, on_v4)},
       Expected{true, on_v4, "b", {"a", "b"}}},
      {"a model serving on IPv6 loopback enables the profile",
       existing_local("old"),
       {ready("a", true, "http://[::1]:8123/v1")},
       Expected{true, "http://[::1]:8123/v1", "a", {"a"}}},
      {"TLS does not count", std::nullopt, {ready("a", true, "https://127.0.0.1:8123/v1")}, std::nullopt},
      {"a host name does not count", std::nullopt, {ready("a", true, "http://localhost:8123/v1")}, std::nullopt},
      {"no port separator does not count", std::nullopt, {ready("a", true, "http://127.0.0.1/v1")}, std::nullopt},
      {"a stopped model's endpoint does not count", std::nullopt, {ready("a", false, on_v4)}, std::nullopt},
      {"an endpoint serving another model makes no profile",
       std::nullopt,
       {ready("a", true, on_v4, "other")},
       std::nullopt},
      {"an endpoint serving another model disables the profile",
       existing_local("a"),
       {ready("a", true, on_v4, "other")},
       Expected{false, "http://127.0.0.1:9000/v1", "a", {"a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ProviderProfile> providers{hosted};
    if (c.local) {
      providers.push_back(*c.local);
    }
    store(providers);
    const std::string before = stored();
    sync_local_model_provider(c.models);
    // Covers both an existing profile left alone and a missing one not created; there is no new
    // profile to inspect afterwards.
    if (!c.expected) {
      EXPECT_EQ(stored(), before);
      continue;
    }
    auto config = ProviderConfig::load();
    // Fatal, because providers[1] is read below: the local profile is either updated in place or
    // added after the hosted one, never doubled.
    ASSERT_EQ(config.providers.size(), 2U);
    EXPECT_EQ(config.providers[0], hosted);
    const auto& local = config.providers[1];
    EXPECT_TRUE(local.is_local_vllm_candidate());
    EXPECT_EQ(local.enabled, c.expected->enabled);
    EXPECT_EQ(local.endpoint, c.expected->endpoint);
    EXPECT_EQ(local.selected_model, c.expected->selected);
    std::vector<std::string> ids;
    for (const auto& model : local.models) {
      ids.push_back(model.id);
    }
    EXPECT_EQ(ids, c.expected->model_ids);
    // Comparing the two fronts works because every case that gets here has a ready model first in
    // its snapshot. A new case starting with a downloading model would need another comparison.
    EXPECT_EQ(local.models.front().display_name, c.models.front().package.name)
        << "descriptors are named after their packages";

    // The sync's own output becomes the input of a second run, so the text must already be in its
    // settled form after the first.
    const std::string after = stored();
    sync_local_model_provider(c.models);
    EXPECT_EQ(stored(), after) << "a second run on the same snapshot changes nothing";
  }
}

} // namespace
} // namespace settings
