/*
 * Checks the provider configuration against the simulated device's JSON file, where it is stored.
 * A storage test writes that file, loads, edits in memory with upsert and remove, saves, and then
 * compares a fresh load or the raw text. Scripted faults stand in the same file beside the
 * providers, so one write sets up both the data and the failure. A load error stays in the loaded
 * object and must make its save fail. The validation and label tests build their values in memory
 * and need no stored file.
 */
#include <agent_provider_config/provider_config.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

using namespace agent_provider_config;
using sim::Json;

namespace {

// `enabled` is false and a header is set on purpose: a save that dropped members or fell back to
// defaults would change the profile, and the whole-object comparison would notice.
const Json anthropic_profile = Json::parse(R"({
  "id": "claude", "label": "Claude", "endpoint": "https://api.anthropic.com/v1",
  "models": [{"id": "opus", "display_name": "Opus", "revision": "4", "context_window": 200000,
              "vision": true, "face_recognition": false, "enabled": true}],
  "selected_model": "opus", "protocol": "anthropic", "enabled": false, "placement": "hosted",
  "headers": {"x-team": "blue"}
})");

class ProviderConfigTest : public ::testing::Test {
protected:
  // Replaces the whole device file, so a second call in one test leaves nothing of the first.
  // Without `faults` an empty object is written and no failure is scripted.
  void load(const Json& providers, const Json& faults = Json::object()) {
    kavo_test::write_file(device_file(), Json{{"agent_providers", providers}, {"faults", faults}}.dump(2));
  }
  std::string stored() const { return kavo_test::read_file(device_file()); }
  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }

  // gtest builds a new fixture object for each test, so no device file carries over from one to
  // the next.
  kavo_test::XdgSandbox sandbox;
};

TEST_F(ProviderConfigTest, ReadsEditsAndSavesKeepingMembersItDoesNotName) {
  load(Json{{"providers", Json::array({anthropic_profile})}, {"default_provider", "claude"}, {"note", "kept"}});
  auto config = ProviderConfig::load();
  ASSERT_FALSE(config.load_error) << *config.load_error;
  ASSERT_EQ(config.providers.size(), 1U);
  const auto& claude = config.providers[0];
  EXPECT_EQ(claude.protocol, ProviderProtocol::anthropic);
  EXPECT_FALSE(claude.enabled);
  // The three flags at the end are vision, face recognition and enabled, in that order; swapping
  // the first two would still compile.
  EXPECT_EQ(claude.models.at(0), (ModelDescriptor{"opus", "Opus", "4", 200000, true, false, true}));
  EXPECT_EQ(config.default_provider, "claude");

  auto added = ProviderProfile::hosted(ProviderProtocol::openai_compatible);
  config.upsert(added);
  ASSERT_TRUE(config.save());
  auto again = ProviderConfig::load();
  EXPECT_EQ(again, config);
  // Reads the raw file because comparing two loaded objects cannot show a member that loading
  // itself leaves out, such as "note".
  auto section = Json::parse(stored())["agent_providers"];
  EXPECT_EQ(section["providers"][0], anthropic_profile) << "a saved profile reads back as it was stored";
  EXPECT_EQ(section["note"], "kept");

  // claude is also the default provider here, so the removal has two things to change: the list
  // and the default.
  config.remove("claude");
  EXPECT_EQ(config.providers, std::vector<ProviderProfile>{added});
  EXPECT_EQ(config.default_provider, std::nullopt) << "the default never names a removed provider";
}

TEST_F(ProviderConfigTest, UpsertReplacesTheProfileWithItsIdInPlace) {
  ProviderConfig config;
  auto first = ProviderProfile::hosted(ProviderProtocol::anthropic);
  auto second = ProviderProfile::hosted(ProviderProtocol::anthropic);
  EXPECT_NE(first.id, second.id) << "a second provider of one service is a provider of its own";
  EXPECT_TRUE(first.id.starts_with("anthropic-"));
  config.upsert(first);
  config.upsert(second);
  // Only the label changes. The id still matches the entry at index 0, so that entry is replaced
  // where it stands, the size stays 2 and `second` stays at index 1.
  first.label = "Work";
  config.upsert(first);
  ASSERT_EQ(config.providers.size(), 2U);
  EXPECT_EQ(config.providers[0].label, "Work");
  EXPECT_EQ(config.providers[1], second);
}

TEST_F(ProviderConfigTest, AConfigurationThatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    Json providers;
    Json faults;
    std::string error;
  };
  // The first case has a sound list that the scripted fault keeps from being read; the second can
  // be read but holds a profile that cannot be understood. Both must end alike, with the error
  // kept, no providers and no save.
  const std::vector<Case> cases = {
      {"a scripted read failure",
       Json{{"providers", Json::array({anthropic_profile})}},
       Json{{"agent_providers.load", "permission denied"}},
       "permission denied"},
      {"a profile of an unknown protocol",
       Json{{"providers", Json::array({Json{{"id", "x"}, {"protocol", "gemini"}, {"placement", "hosted"}}})}},
       Json::object(),
       "the agent_providers service's provider list is malformed"},
  };
  for (const auto& c : cases) {
    load(c.providers, c.faults);
    const std::string before = stored();
    auto config = ProviderConfig::load();
    EXPECT_EQ(config.load_error, c.error) << c.name;
    EXPECT_TRUE(config.providers.empty()) << c.name;
    // Without the refusal, the save would replace the stored list with this single new profile.
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic));
    auto saved = config.save();
    ASSERT_FALSE(saved) << c.name;
    // The save's error has to contain the load's error, so whoever sees the failed save also
    // learns the cause.
    EXPECT_NE(saved.error().find(c.error), std::string::npos) << saved.error();
    EXPECT_EQ(stored(), before) << c.name;
  }
}

TEST_F(ProviderConfigTest, AFailingSaveChangesNothing) {
  // Only the save is scripted to fail, so the load and the removal succeed and the configuration
  // really differs from the file when it is saved.
  load(Json{{"providers", Json::array({anthropic_profile})}}, Json{{"agent_providers.save", "disk full"}});
  const std::string before = stored();
  auto config = ProviderConfig::load();
  config.remove("claude");
  EXPECT_EQ(config.save(), std::unexpected(std::string("disk full")));
  EXPECT_EQ(stored(), before);
}

TEST_F(ProviderConfigTest, AModelKnownOnlyByItsIdIsNamedAfterIt) {
  // With nothing but an id to go on, the context window is 0 and both abilities are false, yet the
  // model is enabled.
  EXPECT_EQ(ModelDescriptor::from_model_id("gpt-4o"),
            (ModelDescriptor{"gpt-4o", "gpt-4o", std::nullopt, 0, false, false, true}));
}

TEST_F(ProviderConfigTest, ValidationNamesEachProblem) {
  // Everything else keeps its default, and that includes being enabled: the sound case below can
  // name "a" as the default provider only because of it.
  auto profile = [](std::string id, std::string label, std::string endpoint) {
    ProviderProfile made;
    made.id = std::move(id);
    made.label = std::move(label);
    made.endpoint = std::move(endpoint);
    return made;
  };
  // The list gets the single model "listed", so passing that name makes a sound selection and
  // passing "other" one outside the list. The profile is taken by value, so the caller's stays as
  // it was.
  auto selecting = [](ProviderProfile made, std::string model) {
    made.models.push_back(ModelDescriptor::from_model_id("listed"));
    made.selected_model = std::move(model);
    return made;
  };
  auto disabled = [](ProviderProfile made) {
    made.enabled = false;
    return made;
  };
  struct Case {
    const char* name;
    std::vector<ProviderProfile> providers;
    std::optional<std::string> default_provider;
    std::vector<std::string> problems;
  };
  // The expected problems are the full list in order. A profile with a blank name is quoted by its
  // id, as in "a", and a named one by its label, as in "A".
  std::vector<Case> cases = {
      {"a sound configuration", {selecting(profile("a", "A", "https://a.test/v1"), "listed")}, "a", {}},
      {"no configuration at all", {}, std::nullopt, {}},
      {"a blank name and no endpoint",
       {profile("a", " ", "")},
       std::nullopt,
       {"provider \"a\" has no name", "provider \"a\" has no endpoint"}},
      {"a model it does not list",
       {selecting(profile("a", "A", "https://a.test/v1"), "other")},
       std::nullopt,
       {"provider \"A\" uses the model \"other\", which it does not list"}},
      {"a repeated id",
       {profile("a", "A", "https://a.test/v1"), profile("a", "B", "https://b.test/v1")},
       std::nullopt,
       {"more than one provider has the id \"a\""}},
      {"a default that names a disabled provider",
       {disabled(profile("a", "A", "https://a.test/v1"))},
       "a",
       {"the default provider \"a\" is not an enabled provider"}},
      {"a default that names no provider",
       {profile("a", "A", "https://a.test/v1")},
       "gone",
       {"the default provider \"gone\" is not an enabled provider"}},
      {"web endpoints of every form",
       {profile("a", "A", "HTTPS://A.test"),
        profile("b", "B", "http://127.0.0.1:8000/v1"),
        profile("c", "C", "http://[::1]:8000/v1"),
        profile("d", "D", "https://user@d.test:8443/v1?x=1")},
       std::nullopt,
       {}},
  };
  const std::string not_web = "has an endpoint that is not an http or https URL with a host";
  // These lack a scheme, use another one, have no host, contain a space, or carry a port past
  // 65535. Each becomes a case named after its endpoint and must give exactly one problem.
  for (const auto* endpoint : {"not a url",
                               "a.test/v1",
                               "ftp://a.test/v1",
                               "file:///etc/passwd",
                               "https://",
                               "https:///v1",
                               "https:a.test",
                               " https://a.test/v1",
                               "https://a.test/v1 ",
                               "https://a b.test/v1",
                               "http://a.test:99999/v1"}) {
    cases.push_back({endpoint, {profile("a", "A", endpoint)}, std::nullopt, {"provider \"A\" " + not_web}});
  }
  for (const auto& c : cases) {
    ProviderConfig config;
    config.providers = c.providers;
    config.default_provider = c.default_provider;
    std::vector<std::string> problems;
    for (const auto& problem : config.validation_errors()) {
      problems.push_back(problem.message);
    }
    EXPECT_EQ(problems, c.problems) << c.name;
  }
}

TEST_F(ProviderConfigTest, AProfileIsNamedByItsLabelElseItsEndpointElseItsId) {
  ProviderProfile profile;
  profile.id = "p1";
  EXPECT_EQ(profile.display_label(), "p1");
  profile.endpoint = "https://a.test/v1";
  profile.label = "  ";
  // A label made of spaces counts as none, so the endpoint is next in line; the id is used only
  // when both are missing.
  EXPECT_EQ(profile.display_label(), "https://a.test/v1");
  profile.label = " Work ";
  EXPECT_EQ(profile.display_label(), "Work");
}

TEST_F(ProviderConfigTest, TheLocalServersProfileIsTheLocalPlacement) {
  auto local = ProviderProfile::local_vllm();
  EXPECT_TRUE(local.is_local_vllm_candidate());
  EXPECT_EQ(local.placement, ProviderPlacement::local);
  EXPECT_FALSE(local.enabled) << "enabled only while a model serves";
  EXPECT_TRUE(local.models.empty());
  EXPECT_FALSE(ProviderProfile::hosted(ProviderProtocol::openai_compatible).is_local_vllm_candidate());
  load(Json{{"providers", Json::array({anthropic_profile})}});
  auto config = ProviderConfig::load();
  config.upsert(local);
  ASSERT_TRUE(config.save());
  // Covers a profile that is disabled and has no models, beside a hosted one: an empty list and a
  // false flag must survive the file too.
  EXPECT_EQ(ProviderConfig::load(), config) << "the local profile reads back as saved";
}

} // namespace
