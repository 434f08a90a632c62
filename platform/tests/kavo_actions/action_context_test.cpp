/*
 * Checks how a given context is merged with its host's: the given values win, gaps are filled from
 * the host, and the trails are joined.
 */
#include <kavo_actions/action_context.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_actions;

TEST(ActionContext, EnrichedByTheHostFillsOnlyWhatIsMissing) {
  const ActionContext host{"Change appearance preferences",
                           ContextApplication{"org.kavo.Settings", "Settings"},
                           ContextResource{"settings.preference:appearance", "settings.preference-pane", "Appearance"},
                           {"host"}};
  const ActionContext given{"Set setting", std::nullopt, std::nullopt, {"pane"}};
  const ActionContext merged = ActionContext::enriched_by(given, host);
  EXPECT_EQ(merged.label, "Set setting");
  EXPECT_EQ(merged.application, host.application);
  EXPECT_EQ(merged.resource, host.resource);
  // The trail is not a fallback like the other fields: both are kept, the host's entries first.
  EXPECT_EQ(merged.trail, (std::vector<std::string>{"host", "pane"}));

  // An empty label counts as missing, just as nullopt does for the application.
  const ActionContext own{"", ContextApplication{"other", "Other"}, std::nullopt, {}};
  const ActionContext kept = ActionContext::enriched_by(own, host);
  EXPECT_EQ(kept.label, host.label);
  EXPECT_EQ(kept.application->id, "other");
}

} // namespace
