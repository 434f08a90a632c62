/*
 * Checks the typed getters of an argument set, the member order it keeps, and how it behaves when
 * its JSON is not an object.
 */
#include <kavo_actions/action_args.hpp>

#include <gtest/gtest.h>

namespace {

using kavo_actions::ActionArgs;

TEST(ActionArgs, GettersAnswerOnlyForAMemberOfTheirType) {
  ActionArgs args;
  args.set("enabled", true).set("value", 0.25).set("count", 3).set("name", "Home");

  EXPECT_EQ(args.boolean("enabled"), true);
  EXPECT_EQ(args.number("value"), 0.25);
  // An integer is readable as a number: the stored 3 comes back as the double 3.0.
  EXPECT_EQ(args.number("count"), 3.0);
  EXPECT_EQ(args.text("name"), "Home");

  EXPECT_EQ(args.boolean("value"), std::nullopt);
  EXPECT_EQ(args.number("name"), std::nullopt);
  EXPECT_EQ(args.text("enabled"), std::nullopt);
  EXPECT_EQ(args.text("missing"), std::nullopt);
}

TEST(ActionArgs, KeepsTheCallersOrderAndASetAgainKeepsItsPlace) {
  ActionArgs args;
  args.set("z", 1).set("a", 2).set("z", 3);
  EXPECT_EQ(args.values.dump(), R"({"z":3,"a":2})");
}

TEST(ActionArgs, ArgumentsThatAreNotAnObjectHaveNoMembers) {
  ActionArgs args;
  args.values = nlohmann::ordered_json::array({1, 2});
  EXPECT_TRUE(args.empty());
  // The array has an element at index 0, but the getter looks up member names, so "0" finds
  // nothing.
  EXPECT_EQ(args.number("0"), std::nullopt);
}

} // namespace
