// Section nodes as the root publishes them, seen through the test driver.
#include "app/launch_description.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using Ids = std::vector<std::string>;

// Keeps the published order, so comparing two results checks the sequence of actions as well as
// which ones are present.
Ids action_ids(const kavo_actions::Resource& node) {
  Ids ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

TEST(PublishedSections, TimeAndDateCarriesItsThreeActionsAfterOpen) {
  // Declared before the driver, so the sandbox is in place when the application opens and is
  // destroyed after it.
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  auto& root = (*driver)->root();

  const auto roots = root.resources((*driver)->document());
  // Must stop the test on failure, since `front()` on an empty vector is undefined.
  ASSERT_EQ(roots.size(), 1U);
  const auto& children = roots.front().children;
  const auto time_date = std::ranges::find(children, "settings.section:time_date", &kavo_actions::Resource::id);
  ASSERT_NE(time_date, children.end());
  EXPECT_EQ(action_ids(*time_date), (Ids{"open", "automatic-time", "24-hour", "timezone"}));

  // Looking the section up by id must offer the same actions, in the same order, as finding it in
  // the full tree.
  const auto resolved = root.resolve_resource((*driver)->document(), "settings.section:time_date");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(action_ids(*resolved), action_ids(*time_date));
}

// With no value in the application's document, the text-assistance switches
// count as on and offer to turn off.
TEST(PublishedSections, MouseAndKeyboardOffersToTurnOffSpellChecking) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();

  const auto node = (*driver)->root().resolve_resource((*driver)->document(), "settings.section:mouse_keyboard");
  ASSERT_TRUE(node);
  ASSERT_FALSE(node->actions.empty());
  EXPECT_EQ(node->actions.front().id, "open");
  const auto* spelling = node->find_action("spell-checking");
  ASSERT_NE(spelling, nullptr);
  EXPECT_EQ(spelling->label, "Turn off spell checking while typing");
  // The switch takes no argument: the value to set is already the opposite of the state shown, so
  // on encodes {"Bool":false}. The payload is compared as text, so its key order matters too.
  EXPECT_EQ(spelling->encode({}),
            (kavo_actions::EncodedAction{"settings.action",
                                         R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})"}));
  // The input source is published as a child of the section, not as one of its actions.
  ASSERT_EQ(node->children.size(), 1U);
  EXPECT_EQ(node->children.front().id, "settings.input-source:us");
}

} // namespace
} // namespace settings
