/*
 * Checks the time and date section by building its node and reading back what it publishes,
 * without running an operation. An action is found by id on the node and given JSON arguments, and
 * its encoded operation is compared with an expected payload string. The bindings are tested from
 * the other end: they turn a plain bool or string into the arguments that the encoder reads. The
 * cases share no state, since each test builds its own node or binding.
 */
#include "section_nodes/time_date_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

// Malformed JSON makes parse throw, so a typo in a table row fails its test instead of passing as
// empty arguments.
ActionArgs time_args(const char* json) {
  return ActionArgs{nlohmann::ordered_json::parse(json)};
}

TEST(TimeDateSection, PublishesThreeDeviceLocalActions) {
  const auto node = time_date_section();
  EXPECT_EQ(node.id, "settings.section:time_date");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Time & Date");
  EXPECT_TRUE(node.children.empty());
  const struct {
    std::string id;
    std::string label;
    std::string param;
    std::string description;
    std::string input_description;
  } expected[] = {
      {"automatic-time",
       "Set automatic time",
       "value",
       "Whether this local time control is enabled",
       "On or off on this device"},
      {"24-hour",
       "Set 24-hour time",
       "value",
       "Whether this local time control is enabled",
       "On or off on this device"},
      {"timezone", "Set time zone", "choice", "Time zone", "IANA time-zone identifier"},
  };
  // Must be an ASSERT: the loop indexes expected by the node's action count, so an extra action
  // would read past the end of the table.
  ASSERT_EQ(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    const auto& spec = node.actions[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(spec.id, expected[i].id);
    EXPECT_EQ(spec.label, expected[i].label);
    ASSERT_EQ(spec.params.size(), 1u);
    EXPECT_EQ(spec.params[0].name, expected[i].param);
    EXPECT_EQ(spec.params[0].description, expected[i].description);
    EXPECT_EQ(spec.params[0].required, 1);
    EXPECT_TRUE(spec.params[0].options.empty());
    EXPECT_EQ(spec.operation_kind, "settings.time-date-operation");
    EXPECT_EQ(spec.mode, kavo_actions::mode_effect);
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "time-date"}));
    // input is a variant, and std::get throws if it holds another alternative, so the test fails
    // if the input is not the JSON form.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], expected[i].input_description);
  }
}

// Rows with empty arguments pin the fallbacks: false for the two switches and UTC for the zone.
// Not/AZone comes through unchanged, so encoding does not check the name against a zone list.
TEST(TimeDateSection, DecodesEachActionWithItsFallback) {
  const auto node = time_date_section();
  const struct {
    std::string id;
    std::string args;
    std::string payload;
  } cases[] = {
      {"automatic-time", R"({"value":true})", R"({"SetAutomaticTime":{"enabled":true}})"},
      {"automatic-time", "{}", R"({"SetAutomaticTime":{"enabled":false}})"},
      {"24-hour", R"({"value":true})", R"({"SetHourCycle":{"h24":true}})"},
      {"24-hour", "{}", R"({"SetHourCycle":{"h24":false}})"},
      {"timezone", R"({"choice":"Europe/Berlin"})", R"({"SetTimezone":{"timezone":"Europe/Berlin"}})"},
      {"timezone", R"({"choice":"Not/AZone"})", R"({"SetTimezone":{"timezone":"Not/AZone"}})"},
      {"timezone", "{}", R"({"SetTimezone":{"timezone":"UTC"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.args);
    const auto* spec = node.find_action(c.id);
    // Stops before the dereference below if an id from the table is not on the node.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->encode(time_args(c.args.c_str())), (EncodedAction{"settings.time-date-operation", c.payload}));
  }
}

TEST(TimeDateBindings, BindOnlyTheSectionsOwnActions) {
  const auto hour_cycle = time_date_toggle_binding("24-hour");
  ASSERT_TRUE(hour_cycle.has_value());
  EXPECT_EQ(hour_cycle->resource_id, "settings.section:time_date");
  // Passing false shows that switching off still yields an invocation with an explicit value, and
  // is not mistaken for having nothing to send.
  const auto invocation = hour_cycle->invocation(false);
  ASSERT_TRUE(invocation.has_value());
  EXPECT_EQ(invocation->args.values, nlohmann::ordered_json::parse(R"({"value":false})"));

  const auto zone = time_date_choice_binding("timezone");
  ASSERT_TRUE(zone.has_value());
  EXPECT_EQ(zone->invocation("Europe/Paris")->args.values,
            nlohmann::ordered_json::parse(R"({"choice":"Europe/Paris"})"));

  // Ids the section does not publish give an empty optional, so callers have to test a binding
  // before using it.
  EXPECT_FALSE(time_date_toggle_binding("tap-to-click").has_value());
  EXPECT_FALSE(time_date_choice_binding("open").has_value());
}

} // namespace
