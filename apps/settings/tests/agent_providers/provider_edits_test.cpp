/*
 * Applies edits to an in-memory provider configuration through apply_provider_operation and checks
 * both outcomes: an accepted edit changes the configuration in place, a refused one returns
 * std::unexpected with the exact message. Where details are refused, the whole configuration is
 * compared with its earlier state, so a half-applied edit would show. Table cases each start from
 * a new fixture; the test of the default provider instead runs its steps on one configuration,
 * where each step builds on the one before.
 */
#include "agent_providers/provider_edits.hpp"
#include "agent_providers/provider_protocol.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

using namespace agent_provider_config;
namespace op = agent_provider_operation;

// The second model is spelled out with a display name unlike its id, so replacing its descriptor
// with one made from the id alone would be noticed. The first model is the selected one, and there
// is no default provider yet.
ProviderConfig fixture() {
  ProviderProfile work;
  work.id = "work";
  work.label = "Work";
  work.endpoint = "https://api.openai.com/v1";
  work.models = {ModelDescriptor::from_model_id("gpt-4o"), {"o3", "o3 (reasoning)", "2", 0, false, false, true}};
  work.selected_model = "gpt-4o";
  return ProviderConfig{.providers = {work}, .default_provider = std::nullopt, .load_error = std::nullopt};
}

// Matching is exact: another case, a leading space, a shortened name and an empty string all get
// the same refusal.
TEST(ParseProviderProtocol, TakesTheTwoNamesExactly) {
  EXPECT_EQ(parse_provider_protocol("anthropic"), ProviderProtocol::anthropic);
  EXPECT_EQ(parse_provider_protocol("openai-compatible"), ProviderProtocol::openai_compatible);
  for (std::string_view other : {"Anthropic", " anthropic", "openai", ""}) {
    EXPECT_EQ(parse_provider_protocol(other), std::unexpected(std::string("unsupported provider protocol"))) << other;
  }
}

// The model id is compared untrimmed. "o3" is already listed, so the list stays at two and only
// the selection moves; " o3" equals neither entry, so it is appended as a third and selected. A
// blank model counts as none given, and blank includes the wide space U+3000, not just ASCII ones.
TEST(ProviderEdits, DetailsKeepTheModelListFreeOfDuplicates) {
  struct Case {
    const char* name;
    std::optional<std::string> model;
    std::vector<std::string> model_ids;
    std::optional<std::string> selected;
  };
  const std::vector<Case> cases = {
      {"a listed model is only selected", "o3", {"gpt-4o", "o3"}, "o3"},
      {"a blank model leaves the selection", " \u3000", {"gpt-4o", "o3"}, "gpt-4o"},
      {"no model leaves the selection", std::nullopt, {"gpt-4o", "o3"}, "gpt-4o"},
      {"a model id is taken as typed", " o3", {"gpt-4o", "o3", " o3"}, " o3"},
  };
  for (const auto& c : cases) {
    auto config = fixture();
    ASSERT_TRUE(apply_provider_operation(config, op::SetDetails{"work", " Team ", "https://team/v1", c.model}))
        << c.name;
    const auto& work = config.providers[0];
    // The name keeps its outer spaces: they matter neither for acceptance nor for what is stored.
    EXPECT_EQ(work.label, " Team ") << c.name;
    std::vector<std::string> ids;
    for (const auto& model : work.models) {
      ids.push_back(model.id);
    }
    EXPECT_EQ(ids, c.model_ids) << c.name;
    // Index 1 is o3 in every case, since a new id goes to the end of the list.
    EXPECT_EQ(work.models[1].display_name, "o3 (reasoning)") << c.name;
    EXPECT_EQ(work.selected_model, c.selected) << c.name;
  }
}

// The message quotes the name being submitted, "Team", not the stored "Work". A blank endpoint is
// reported as missing rather than as a bad URL, so the two refusals must stay distinct.
TEST(ProviderEdits, RefusedDetailsLeaveTheProviderAsItWas) {
  const std::string not_web = "provider \"Team\" has an endpoint that is not an http or https URL with a host";
  const std::string required = "provider name and endpoint are required";
  struct Case {
    const char* name;
    std::string label;
    std::string endpoint;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"words for an endpoint", "Team", "not a url", not_web},
      {"a path without a scheme", "Team", "api.team.test/v1", not_web},
      {"another scheme", "Team", "ftp://team.test/v1", not_web},
      {"no host", "Team", "https:///v1", not_web},
      {"a blank name", " \t", "https://team.test/v1", required},
      {"a blank endpoint", "Team", " ", required},
  };
  for (const auto& c : cases) {
    auto config = fixture();
    // The model is valid and not yet listed: had it been added before the name and endpoint were
    // checked, the comparison below would fail.
    EXPECT_EQ(apply_provider_operation(config, op::SetDetails{"work", c.label, c.endpoint, "new-model"}),
              std::unexpected(c.refusal))
        << c.name;
    EXPECT_EQ(config, fixture()) << c.name << ": not the name, the endpoint or the model";
  }
}

// The same SetDefault is refused while the provider is disabled and accepted once it is enabled,
// so the order of the steps is the test. SetProtocol takes the protocol as text and refuses an
// unknown name with the message parse_provider_protocol gives.
TEST(ProviderEdits, TheDefaultMustBeEnabledAndHaveAModel) {
  auto config = fixture();
  config.providers[0].enabled = false;
  EXPECT_EQ(apply_provider_operation(config, op::SetDefault{"work"}),
            std::unexpected(std::string("provider cannot currently be selected as default")));
  ASSERT_TRUE(apply_provider_operation(config, op::SetEnabled{"work", true}));
  ASSERT_TRUE(apply_provider_operation(config, op::SetDefault{"work"}));
  EXPECT_EQ(config.default_provider, "work");
  ASSERT_TRUE(apply_provider_operation(config, op::SetProtocol{"work", "anthropic"}));
  EXPECT_EQ(config.providers[0].protocol, ProviderProtocol::anthropic);
  EXPECT_EQ(apply_provider_operation(config, op::SetProtocol{"work", "gemini"}),
            std::unexpected(std::string("unsupported provider protocol")));
}

} // namespace
} // namespace settings

namespace settings {
namespace {

TEST(ProviderEdits, DetailsLongerThanAPersonWouldTypeAreRefusedAndNothingChanges) {
  // One past the bound of 256; it serves as the name in one case and as the model id in another.
  const std::string long_name(257, 'n');
  // The prefix adds 13 characters to the 2048, giving 2061, and keeps it a web URL with a host so
  // that only its length can be refused.
  const std::string long_endpoint = "https://team/" + std::string(2048, 'v');
  // 256 letters but 512 bytes in UTF-8: accepted only if the bound counts characters, not bytes.
  std::string accented;
  for (int i = 0; i < 256; ++i) {
    accented += "\u00e9";
  }
  struct Case {
    const char* name;
    op::SetDetails details;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"a name at the bound", {"work", std::string(256, 'n'), "https://team/v1", "o3"}, std::nullopt},
      {"256 letters of two bytes each", {"work", accented, "https://team/v1", {}}, std::nullopt},
      {"a longer name", {"work", long_name, "https://team/v1", "o3"}, "provider name is longer than 256 characters"},
      {"a longer endpoint", {"work", "Team", long_endpoint, "o3"}, "provider endpoint is longer than 2048 characters"},
      {"a longer model id", {"work", "Team", "https://team/v1", long_name}, "model id is longer than 256 characters"},
  };
  for (const auto& c : cases) {
    auto config = fixture();
    // Taken before the edit, since apply_provider_operation works on config itself.
    const auto before = config;
    const auto applied = apply_provider_operation(config, c.details);
    if (!c.refusal) {
      EXPECT_TRUE(applied.has_value()) << c.name;
      continue;
    }
    EXPECT_EQ(applied, std::unexpected(*c.refusal)) << c.name;
    EXPECT_EQ(config, before) << c.name;
  }
}

} // namespace
} // namespace settings
