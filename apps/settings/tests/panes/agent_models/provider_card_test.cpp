// The provider card's buffers: kept across rebuilds, and every typed key
// wiped when the pane's state goes, whoever still holds the buffer; details
// refused put the stored ones back into them.

#include "panes/agent_models/provider_card.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings::panes::provider_card_test {
namespace {

// Checks the card's state and its save handler without a window. The state hands out shared
// buffers per provider: the first request fills them from the profile, and later ones return the
// same buffers. The handler takes such buffers, checks them against the configuration on disk, and
// either stores them or returns the reason as an error. The handler tests run in a sandbox and
// load the configuration again to prove that nothing was written.
TEST(ProviderCardState, KeepsTypedTextAndWipesKeysWhenDropped) {
  auto state = std::make_shared<ProviderCardState>();
  agent_provider_config::ProviderProfile profile;
  profile.id = "p";
  profile.label = "Stored";
  auto details = state->details_for(profile);
  details.label->set("Typed");
  profile.label = "Changed meanwhile";
  EXPECT_EQ(state->details_for(profile).label->get(), "Typed") << "an existing entry stays in use";
  // Compares the pointers, not the text: both calls must give the same buffer, or a rebuilt page
  // would edit one that nobody else reads.
  EXPECT_EQ(state->details_for(profile).label, details.label);

  auto key = state->key_for("p");
  key->set("sk-typed");
  EXPECT_EQ(state->key_for("p"), key);
  // Drops the last owner of the state while `key` still holds its buffer. Releasing the pointer
  // wouldn't clear the text, so the state has to empty the key buffers as it goes. The details
  // aren't secret and keep their text.
  state.reset();
  EXPECT_EQ(key->get(), "") << "the page's field may outlive the pane a moment; the key does not";
  EXPECT_EQ(details.label->get(), "Typed");
}

TEST(ProviderCardHandlers, SavingDetailsOfAProviderRemovedMeanwhileWritesNothing) {
  // Must outlive each save and load in the test, since they read and write the configuration
  // inside it.
  kavo_test::XdgSandbox sandbox;
  agent_provider_config::ProviderConfig config;
  config.providers.push_back(
      agent_provider_config::ProviderProfile::hosted(agent_provider_config::ProviderProtocol::anthropic));
  ASSERT_TRUE(config.save());
  ProviderDetailBuffers typed{std::make_shared<kavo_ui::TextBuffer>("Work"),
                              std::make_shared<kavo_ui::TextBuffer>("https://e.example/v1"),
                              std::make_shared<kavo_ui::TextBuffer>("m1")};
  EXPECT_EQ(save_provider_details("gone", typed), std::unexpected(std::string("Provider is no longer available.")));
  // The load reads the file again, so this compares what is stored and not the object in memory.
  EXPECT_EQ(agent_provider_config::ProviderConfig::load(), config);
}

TEST(ProviderCardHandlers, RefusedDetailsStoreNothingAndSayWhy) {
  kavo_test::XdgSandbox sandbox;
  agent_provider_config::ProviderConfig config;
  auto work = agent_provider_config::ProviderProfile::hosted(agent_provider_config::ProviderProtocol::anthropic);
  work.id = "work";
  config.providers.push_back(work);
  ASSERT_TRUE(config.save());
  const std::string not_saved = "Provider details were not saved: ";
  const std::string not_web = "provider \"Work\" has an endpoint that is not an http or https URL with a host";
  struct Case {
    std::string name;
    std::string label;
    std::string endpoint;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"words for an endpoint", "Work", "not a url", not_saved + not_web},
      {"a file URL", "Work", "file:///etc/passwd", not_saved + not_web},
      {"a blank name", "  ", "https://e.example/v1", not_saved + "provider name and endpoint are required"},
      {"no endpoint", "Work", "", not_saved + "provider name and endpoint are required"},
  };
  for (const auto& c : cases) {
    // New buffers for each case, because a refusal overwrites them with the stored values.
    ProviderDetailBuffers typed{std::make_shared<kavo_ui::TextBuffer>(c.label),
                                std::make_shared<kavo_ui::TextBuffer>(c.endpoint),
                                std::make_shared<kavo_ui::TextBuffer>("m1")};
    EXPECT_EQ(save_provider_details("work", typed), std::unexpected(c.message)) << c.name;
    EXPECT_EQ(agent_provider_config::ProviderConfig::load(), config) << c.name;
    EXPECT_EQ(typed.label->get(), work.label) << c.name << ": the fields show what is stored";
    EXPECT_EQ(typed.endpoint->get(), work.endpoint) << c.name;
    // A provider without a selected model shows an empty field, so the typed "m1" has to be
    // cleared too.
    EXPECT_EQ(typed.model->get(), work.selected_model.value_or("")) << c.name;
  }
}

} // namespace
} // namespace settings::panes::provider_card_test
