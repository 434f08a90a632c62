/*
 * Checks what the updates section publishes and how its actions encode. The node is built once per
 * test and its actions are compared in order with a table, then looked up by id and encoded from
 * JSON arguments into an operation kind and a payload. The binding tests cover the step before
 * that, where a bool, a choice or no value at all becomes the arguments of an invocation. A change
 * to an id, label or payload key has to be made in the tables here as well.
 */
#include "section_nodes/updates_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

// Shared by the rows with mode 1; review-rollback, the one row with mode 2, expects no tags.
const std::vector<std::string> update_tags = {"device-local", "system-update"};

TEST(UpdatesSection, PublishesItsActionsInOrderWithTheirMarks) {
  const auto node = updates_section();
  EXPECT_EQ(node.id, "settings.section:updates");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Updates");
  EXPECT_TRUE(node.children.empty());
  const struct {
    std::string id;
    std::string label;
    std::uint8_t mode;
    std::vector<std::string> tags;
    // Compared with contract.markers[1]. It does not simply follow the destructive flag:
    // automatic, schedule and metered expect 2 while not being destructive.
    std::uint8_t second_marker;
    bool destructive;
  } expected[] = {
      {"automatic", "Set automatic updates", 1, update_tags, 2, false},
      {"check", "Check for updates", 1, update_tags, 0, false},
      {"restart", "Restart into staged update", 1, update_tags, 2, true},
      {"rollback", "Roll back to previous image", 1, update_tags, 2, true},
      {"refresh-firmware", "Refresh firmware updates", 1, update_tags, 0, false},
      {"install-firmware", "Install firmware updates", 1, update_tags, 2, true},
      {"review-rollback", "Review rollback", 2, {}, 0, false},
      {"schedule", "Set update schedule", 1, update_tags, 2, false},
      {"metered", "Set metered-network update policy", 1, update_tags, 2, false},
  };
  // Guards the indexing below, because expected is read with the node's own action index.
  ASSERT_EQ(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    const auto& spec = node.actions[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(spec.id, expected[i].id);
    EXPECT_EQ(spec.label, expected[i].label);
    EXPECT_EQ(spec.mode, expected[i].mode);
    EXPECT_EQ(spec.contract.tags, expected[i].tags);
    EXPECT_EQ(spec.contract.markers[1], expected[i].second_marker);
    EXPECT_EQ(spec.is_destructive, expected[i].destructive);
    EXPECT_EQ(spec.operation_kind, "settings.update-operation");
  }
  // The loop has compared just the tags and one marker; this pins the whole contract of the mode 2
  // action to the default for its mode.
  EXPECT_EQ(node.find_action("review-rollback")->contract, kavo_actions::ActionContract::default_for_mode(2));
  // The reference points into node, so node has to stay alive and unchanged while schedule is
  // used.
  const auto& schedule = node.find_action("schedule")->params.at(0);
  EXPECT_EQ(schedule.name, "choice");
  EXPECT_EQ(schedule.options, (std::vector<std::string>{"System schedule", "Daily", "Weekly"}));
}

// Operations with data encode as an object, those without as a bare JSON string such as "Check".
// Given a value, install-firmware still encodes to its bare name, so the argument is ignored.
// Hourly is not among the published options yet passes through, and a schedule without a choice
// becomes an empty string rather than the first option.
TEST(UpdatesSection, DecodesEachActionWithItsFallback) {
  const auto node = updates_section();
  const struct {
    std::string id;
    std::string args;
    std::string payload;
  } cases[] = {
      {"automatic", R"({"value":true})", R"({"SetAutomatic":{"enabled":true}})"},
      {"automatic", "{}", R"({"SetAutomatic":{"enabled":false}})"},
      {"metered", R"({"value":true})", R"({"SetMetered":{"allowed":true}})"},
      {"metered", "{}", R"({"SetMetered":{"allowed":false}})"},
      {"schedule", R"({"choice":"Daily"})", R"({"SetSchedule":{"schedule":"Daily"}})"},
      {"schedule", R"({"choice":"Hourly"})", R"({"SetSchedule":{"schedule":"Hourly"}})"},
      {"schedule", "{}", R"({"SetSchedule":{"schedule":""}})"},
      {"check", "{}", R"("Check")"},
      {"review-rollback", "{}", R"("ReviewRollback")"},
      {"install-firmware", R"({"value":true})", R"("InstallFirmware")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.args);
    const auto* spec = node.find_action(c.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{"settings.update-operation", c.payload}));
  }
}

// The binding kind has to fit the action's parameters. The toggle form fills value, the schedule
// form fills choice, and the plain form accepts check, which needs no argument, but refuses
// automatic. A refusal is an empty optional.
TEST(UpdatesBindings, BindOnlyTheSectionsOwnActions) {
  const auto automatic = updates_toggle_binding("automatic");
  ASSERT_TRUE(automatic.has_value());
  EXPECT_EQ(automatic->invocation(true)->args.values, nlohmann::ordered_json::parse(R"({"value":true})"));
  const auto schedule = updates_schedule_binding();
  ASSERT_TRUE(schedule.has_value());
  EXPECT_EQ(schedule->invocation("Weekly")->args.values, nlohmann::ordered_json::parse(R"({"choice":"Weekly"})"));
  const auto check = updates_action_binding("check");
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->resource_id, "settings.section:updates");
  EXPECT_FALSE(updates_action_binding("automatic").has_value()) << "takes a value";
  EXPECT_FALSE(updates_action_binding("open").has_value()) << "not on the built node";
  EXPECT_FALSE(updates_toggle_binding("wifi").has_value());
}

} // namespace
